#pragma once
// The hiscore table, the best eight times for every variant and grid, and its file hitliste.dat:
// 176 lines of a quoted name, a comma and the seconds, CR LF, in code page 437.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos.hpp"

namespace wtp1::hiscore {

inline constexpr char kEmptyName = '\xFB';  // the one-character name of an empty place
inline constexpr int kStoredEntries = 176;  // entries 1..176 are hitliste.dat
// Variant B with 48 pieces has no block among the 176; its eight places follow as 177..184 and
// are kept in a file of their own in the same line format, so hitliste.dat stays as it is.
inline constexpr int kExtraFirst = 177;
inline constexpr int kExtraEntries = 8;
inline constexpr int kTableEntries = kExtraFirst + kExtraEntries;

inline constexpr std::string_view kHiscoreFile = "hitliste.dat";
inline constexpr std::string_view kExtraFile = "hitlb48.dat";
inline constexpr std::string_view kBackupFile = "hitliste.bak";
inline constexpr std::string_view kExtraBackupFile = "hitlb48.bak";

struct HiscoreEntry {
  std::string name;
  std::int16_t seconds = 0;
  friend bool operator==(const HiscoreEntry&, const HiscoreEntry&) = default;
};

// Entry 0 is the latest result (the name typed last); it is never stored.
using HiscoreTable = std::array<HiscoreEntry, kTableEntries>;

// The first entry of the block of variant v (0 = A, 1 = B) and grid g (1..11), minus one.
constexpr std::int16_t hiscoreBase(std::int16_t variant, std::int16_t gridIndex) {
  return static_cast<std::int16_t>(88 * variant + 8 * gridIndex);
}

// What loading found, for the save: a file that was there but could not be taken whole is kept
// as a backup before it is replaced.
struct HiscoreFileState {
  bool loaded = false;  // the table was loaded; without it nothing is written
  bool keepMainBackup = false;
  bool keepExtraBackup = false;
};

// One record per line: a quoted name, a comma, the seconds. The reading follows comma-separated
// input: leading blanks skipped, a quoted item ends at its closing quote, others at a comma or
// the line's end; a byte order mark before the first line is passed over. Returns how many
// records were read whole (at most records.size()); a record the format cannot hold (a time that
// is no number of 0 to 5999, a name longer than 17 characters or holding a quote) sets damaged
// and stops the reading there.
int parseRecords(std::string_view text, std::span<HiscoreEntry> records, bool& damaged);
std::string formatRecords(std::span<const HiscoreEntry> records);

void LoadHiscores(platform::Dos& dos, HiscoreTable& table, HiscoreFileState& state);

// Writes both files through a temporary file renamed over the old one, so a failure never
// leaves a damaged file. False when they could not be written (the caller's dialog); an
// existing file then stays as it was.
bool SaveHiscoreFiles(platform::Dos& dos, const HiscoreTable& table, HiscoreFileState& state);

}  // namespace wtp1::hiscore

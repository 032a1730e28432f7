#pragma once
// The files of the hiscore table: hitliste.dat, 176 lines of a quoted name, a comma and the
// seconds, CR LF, in code page 437, and hitlb48.dat of the same lines for the block it lacks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hiscore_table/hiscore_table.hpp"
#include "platform/dos.hpp"

namespace wtp1::hiscore {

inline constexpr std::string_view kHiscoreFile = "hitliste.dat";
inline constexpr std::string_view kExtraFile = "hitlb48.dat";
inline constexpr std::string_view kBackupFile = "hitliste.bak";
inline constexpr std::string_view kExtraBackupFile = "hitlb48.bak";

// A place this run took (its block's base and the result), to be put into its file.
struct TakenPlace {
  std::int16_t base = 0;
  HiscoreEntry result;
};

// What the saves of one file know beyond the table.
struct StoredFileState {
  // The places this run took that no save has put into the file yet, in the order taken.
  std::vector<TakenPlace> unsaved;
  // The text the last failed save meant to put in place, and how many of the unsaved places it
  // held: a save that failed after its file was put in place (a store of the browser refused,
  // say) must not put them in twice.
  std::string tried;
  std::size_t triedPlaces = 0;
};

// What loading found, and what the saves must still do.
struct HiscoreFileState {
  bool loaded = false;  // the table was loaded; without it nothing is written
  // A file was there that could not be taken whole (its places start empty).
  bool mainDamaged = false;
  bool extraDamaged = false;
  std::array<StoredFileState, 2> files;  // hitliste.dat, hitlb48.dat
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

// A result of this run put into its block (placeResult), and remembered for the saves: the
// place, 0 for none.
std::int16_t takePlace(HiscoreTable& table, HiscoreFileState& state, std::int16_t base,
                       const HiscoreEntry& result);

struct SaveOutcome {
  bool saved = true;
  std::string problem;  // why not, for the log
  explicit operator bool() const { return saved; }
};

// Saves both files, another game's save of the same folder waiting meanwhile (a lock of the
// folder). Each file is read again first, and the places this run took and no save stored yet
// go into the places it holds then, so that what another game saved meanwhile stays; the table
// becomes what was saved. A file that cannot be taken whole is kept under the first free backup
// name (hitliste.bak, then hitliste.b01 to hitliste.b99) before it is replaced, and stays when
// none is free. Every file is written under a name of its own and renamed over the old one, so
// a failure never leaves a damaged file. Not saved: an existing file stays as it was.
SaveOutcome SaveHiscoreFiles(platform::Dos& dos, HiscoreTable& table, HiscoreFileState& state);

}  // namespace wtp1::hiscore

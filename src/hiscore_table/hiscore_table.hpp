#pragma once
// The hiscore table, the best eight times for every variant and grid, and how a new time takes
// its place in its block.
#include <array>
#include <cstdint>
#include <string>

namespace wtp1::hiscore {

inline constexpr char kEmptyName = '\xFB';  // the one-character name of an empty place
inline constexpr int kStoredEntries = 176;  // entries 1..176 are hitliste.dat
// Variant B with 48 pieces has no block among the 176; its eight places follow as 177..184 and
// are kept in a file of their own in the same line format, so hitliste.dat stays as it is.
inline constexpr int kExtraFirst = 177;
inline constexpr int kExtraEntries = 8;
inline constexpr int kTableEntries = kExtraFirst + kExtraEntries;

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

// A result put into the block after base: at the first empty place or the first time not
// smaller, the places from there on one down and the last one dropped; then the block's occupied
// places ordered by time, exchanging only where an earlier time is greater. The table index of
// its place, 0 when all eight times are smaller.
std::int16_t placeResult(HiscoreTable& table, std::int16_t base, const HiscoreEntry& result);

}  // namespace wtp1::hiscore

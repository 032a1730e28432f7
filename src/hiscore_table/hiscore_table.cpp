/*
 * Ranks a result within one eight-place block: a search picks the index, an insertion shifts the
 * entries below it, and a stable sort runs even when no place was found.
 */
#include "hiscore_table/hiscore_table.hpp"

#include <algorithm>

namespace wtp1::hiscore {

namespace {

std::int16_t findPlace(const HiscoreTable& table, std::int16_t base, std::int16_t seconds) {
  for (int p = base + 1; p <= base + 8; ++p) {
    const auto& e = table[static_cast<std::size_t>(p)];
    // Zero seconds marks an empty place. A tie goes ahead of the stored time: 50 put into 40, 50,
    // 60 takes the second place.
    if (e.seconds == 0 || seconds <= e.seconds) return static_cast<std::int16_t>(p);
  }
  return 0;
}

void insert(HiscoreTable& table, std::int16_t base, std::int16_t place,
            const HiscoreEntry& result) {
  // Works from the bottom up, so each entry is copied down before it is overwritten.
  for (int i = base + 8; i > place; --i) {
    table[static_cast<std::size_t>(i)] = table[static_cast<std::size_t>(i - 1)];
  }
  table[static_cast<std::size_t>(place)] = result;
}

void sortBlock(HiscoreTable& table, std::int16_t base) {
  const auto first = table.begin() + base + 1;
  const auto occupied =
      std::count_if(first, first + 8, [](const auto& e) { return e.seconds > 0; });
  std::stable_sort(first, first + occupied,
                   [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
}

}  // namespace

std::int16_t placeResult(HiscoreTable& table, std::int16_t base, const HiscoreEntry& result) {
  const std::int16_t place = findPlace(table, base, result.seconds);
  if (place != 0) insert(table, base, place, result);
  sortBlock(table, base);
  return place;
}

}  // namespace wtp1::hiscore

/*
 * Shuffles the first n tiles by random swaps; entries beyond them stay untouched.
 */
#include "main/shuffle.hpp"

#include <algorithm>
#include <utility>

namespace wtp1::game {

void ShuffleTiles(std::int16_t n, std::array<std::int16_t, kMaxPieces>& tilePerm, Random& random) {
  const auto count = static_cast<std::size_t>(std::clamp<std::int16_t>(n, 0, kMaxPieces));
  for (std::size_t i = 0; i < count; ++i) tilePerm[i] = static_cast<std::int16_t>(i);
  for (std::size_t step = 0; step < count; ++step) {
    // next() stays below 1, so the index stays below count: 0.99 of 9 gives 8. Equal indices swap
    // nothing.
    const auto a = static_cast<std::size_t>(random.next() * static_cast<double>(count));
    const auto b = static_cast<std::size_t>(random.next() * static_cast<double>(count));
    std::swap(tilePerm[a], tilePerm[b]);
  }
}

}  // namespace wtp1::game

#pragma once
// The swaps that put every tile of a variant A game home, chosen as the player would: the
// program's random sequence from the seed gives the start, and each slot in turn fetches its tile.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "flow/random.hpp"
#include "main/shuffle.hpp"

namespace wtp1::test {

struct SlotSwap {
  int first;
  int second;
};

inline std::vector<SlotSwap> SolvingSwaps(std::uint32_t seed, std::int16_t pieces) {
  game::Random random(seed);
  std::array<std::int16_t, game::kMaxPieces> perm{};
  game::ShuffleTiles(pieces, perm, random);
  std::vector<SlotSwap> swaps;
  for (int i = 0; i < pieces; ++i) {
    if (perm[i] == i) continue;
    int j = i + 1;
    while (perm[j] != i) ++j;
    swaps.push_back({i, j});
    std::swap(perm[i], perm[j]);
  }
  return swaps;
}

}  // namespace wtp1::test

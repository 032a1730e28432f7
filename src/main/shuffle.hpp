#pragma once
#include <array>
#include <cstdint>

#include "flow/game_state.hpp"
#include "flow/random.hpp"

namespace wtp1::game {

// The start position of a game of n pieces: n random transpositions of the solved order, drawn
// first index first. The result is played as it comes, even when it happens to be solved.
void ShuffleTiles(std::int16_t n, std::array<std::int16_t, kMaxPieces>& tilePerm, Random& random);

}  // namespace wtp1::game

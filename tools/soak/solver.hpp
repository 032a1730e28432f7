#pragma once
// The clicks that put a shuffled puzzle back in order, worked out from the tiles as they lie now.
// A board is the tile number of every slot, row by row.
#include <optional>
#include <span>
#include <vector>

namespace wtp1::soak {

struct GridShape {
  int columns = 0;
  int rows = 0;
  int slots() const { return columns * rows; }
};

// Variant A (any two tiles swap): the next slot to click, given the framed slot. Every second
// click puts a tile home. A board already in order gets a swap away and back, as only a swap
// can end a game.
int nextClickVariantA(std::span<const int> board, std::optional<int> framed);

// Variant B moves one carried tile from neighbour to neighbour, as the gap of a sliding puzzle
// moves: whether the board can be put in order carrying the tile in `slot`.
bool solvableCarrying(GridShape grid, std::span<const int> board, int slot);

// The slots the tile in `slot` is carried into, one after another, until every tile is home;
// empty when it cannot be done with that tile (or nothing is to be done).
std::vector<int> carryMoves(GridShape grid, std::span<const int> board, int slot);

}  // namespace wtp1::soak

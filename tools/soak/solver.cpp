/*
 * Works out the clicks that solve a puzzle, for boards given as slot to tile, where tile n is home
 * in slot n. One variant is answered click by click from the board as it stands. For the other,
 * where a carried tile trades places with its neighbours, carryMoves() plans the whole route: it
 * tests the parity, sets up an order with the carried tile in the bottom right corner, lets
 * solveToCorner() reach it by a chain of small searches in place(), and then walks the tile home.
 */
#include "soak/solver.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace wtp1::soak {

namespace {

struct Target {
  int tile;
  int cell;
};

// A permutation of n tiles with c cycles takes n - c swaps to sort. {1,2,0,3} has the cycles 0-1-2
// and 3, so it takes 4 - 2 = 2.
int cyclesOf(std::span<const int> board) {
  std::vector<bool> seen(board.size(), false);
  int cycles = 0;
  for (std::size_t start = 0; start < board.size(); ++start) {
    if (seen[start]) continue;
    ++cycles;
    for (std::size_t i = start; !seen[i]; i = static_cast<std::size_t>(board[i])) seen[i] = true;
  }
  return cycles;
}

// The column tests keep a step from running over the edge: with 4 columns, cell 3 has no right
// neighbour although cell 4 exists.
std::vector<int> neighbours(GridShape grid, int cell) {
  std::vector<int> out;
  const int column = cell % grid.columns;
  if (cell >= grid.columns) out.push_back(cell - grid.columns);
  if (cell + grid.columns < grid.slots()) out.push_back(cell + grid.columns);
  if (column > 0) out.push_back(cell - 1);
  if (column + 1 < grid.columns) out.push_back(cell + 1);
  return out;
}

// The board while the carried tile moves; every move is recorded.
struct Carrying {
  GridShape grid;
  std::vector<int> tiles;
  int carried;  // the cell of the carried tile
  std::vector<int> moves;

  void moveTo(int cell) {
    std::swap(tiles[static_cast<std::size_t>(carried)], tiles[static_cast<std::size_t>(cell)]);
    carried = cell;
    moves.push_back(cell);
  }
  int cellOf(int tile) const {
    return static_cast<int>(std::ranges::find(tiles, tile) - tiles.begin());
  }
};

// The positions of the carried tile and of up to three tracked tiles, packed into one number.
class StateCode {
 public:
  explicit StateCode(int cells) : cells_(static_cast<std::uint32_t>(cells)) {}
  // Digits in base cells_, the carried tile lowest: with 16 cells, carried 5 and tracked 2 and 7
  // give (7 * 16 + 2) * 16 + 5 = 1829. Four positions fit into 32 bits up to 256 cells.
  std::uint32_t pack(int carried, std::span<const int> tracked) const {
    std::uint32_t code = 0;
    for (auto it = tracked.rbegin(); it != tracked.rend(); ++it) {
      code = code * cells_ + static_cast<std::uint32_t>(*it);
    }
    return code * cells_ + static_cast<std::uint32_t>(carried);
  }
  int carried(std::uint32_t code) const { return static_cast<int>(code % cells_); }
  std::vector<int> tracked(std::uint32_t code, std::size_t count) const {
    std::vector<int> out;
    code /= cells_;
    for (std::size_t i = 0; i < count; ++i, code /= cells_) {
      out.push_back(static_cast<int>(code % cells_));
    }
    return out;
  }

 private:
  std::uint32_t cells_;
};

// The shortest carrying, outside the locked cells, that brings every target tile to its cell.
bool place(Carrying& board, const std::vector<bool>& locked, std::span<const Target> targets) {
  const StateCode code(board.grid.slots());
  std::vector<int> start;
  for (const Target& t : targets) start.push_back(board.cellOf(t.tile));
  const auto done = [&targets](const std::vector<int>& cells) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (cells[i] != targets[i].cell) return false;
    }
    return true;
  };
  const std::uint32_t first = code.pack(board.carried, start);
  // Doubles as the set of states seen; the first state is its own predecessor and ends the way
  // back.
  std::unordered_map<std::uint32_t, std::uint32_t> cameFrom{{first, first}};
  std::deque<std::uint32_t> queue{first};
  std::optional<std::uint32_t> goal;
  while (!queue.empty() && !goal) {
    const std::uint32_t state = queue.front();
    queue.pop_front();
    const int from = code.carried(state);
    const std::vector<int> cells = code.tracked(state, targets.size());
    if (done(cells)) goal = state;
    for (const int to : neighbours(board.grid, from)) {
      if (locked[static_cast<std::size_t>(to)]) continue;
      std::vector<int> next = cells;
      std::ranges::replace(next, to, from);  // a tracked tile there trades places with it
      const std::uint32_t nextState = code.pack(to, next);
      if (cameFrom.emplace(nextState, state).second) queue.push_back(nextState);
    }
  }
  if (!goal) return false;
  std::vector<int> path;
  for (std::uint32_t s = *goal; s != first; s = cameFrom[s]) path.push_back(code.carried(s));
  for (auto it = path.rbegin(); it != path.rend(); ++it) board.moveTo(*it);
  return true;
}

// Row by row down to the last two rows, then their columns pair by pair, then the last corner.
// The carried tile ends in the bottom right cell.
bool solveToCorner(Carrying& board, std::span<const int> goal) {
  const GridShape grid = board.grid;
  std::vector<bool> locked(static_cast<std::size_t>(grid.slots()), false);
  const auto target = [&goal](int cell) {
    return Target{goal[static_cast<std::size_t>(cell)], cell};
  };
  const auto placeAndLock = [&](std::initializer_list<int> cells) {
    std::vector<Target> targets;
    for (const int cell : cells) targets.push_back(target(cell));
    if (!place(board, locked, targets)) return false;
    for (const int cell : cells) locked[static_cast<std::size_t>(cell)] = true;
    return true;
  };
  const int w = grid.columns;
  for (int row = 0; row + 2 < grid.rows; ++row) {
    for (int column = 0; column + 2 < w; ++column) {
      if (!placeAndLock({row * w + column})) return false;
    }
    // The last two tiles of a row go in together. Were the cell before it locked, the end cell
    // would open only downward, and a carried tile that enters and leaves by the same way puts
    // back what it moved.
    if (!placeAndLock({row * w + w - 2, row * w + w - 1})) return false;
  }
  // At least two rows and two columns are needed, or the cell numbers below turn negative.
  const int top = (grid.rows - 2) * w;
  const int bottom = top + w;
  for (int column = 0; column + 2 < w; ++column) {
    if (!placeAndLock({top + column, bottom + column})) return false;
  }
  return placeAndLock({top + w - 2, top + w - 1, bottom + w - 2});
}

}  // namespace

// A frame on a slot that is not home asks for the slot where its tile lies: {2,1,0} with slot 0
// framed gives 2, and without a frame gives 0, the first slot not home.
int nextClickVariantA(std::span<const int> board, std::optional<int> framed) {
  const auto home = [&board](int slot) { return board[static_cast<std::size_t>(slot)] == slot; };
  const int slots = static_cast<int>(board.size());
  if (framed) {
    if (!home(*framed)) {
      return static_cast<int>(std::ranges::find(board, *framed) - board.begin());
    }
    // A loop, not views::iota: clang 14 cannot compile iota_view over GCC 12's library.
    bool allHome = true;
    for (int slot = 0; slot < slots && allHome; ++slot) allHome = home(slot);
    // On a solved board the answer moves on round the slots; otherwise a framed slot that is
    // already right answers with itself.
    return allHome ? (*framed + 1) % slots : *framed;
  }
  for (int slot = 0; slot < slots; ++slot) {
    if (!home(slot)) return slot;
  }
  return 0;
}

// Each move swaps two tiles and changes the carried tile's distance from home by one, so both
// parities flip together, and on the solved board both are even. On a 2 by 2 grid {1,0,2,3} can be
// solved from slot 0 (one swap, distance 1) but not from slot 3 (one swap, distance 0).
bool solvableCarrying(GridShape grid, std::span<const int> board, int slot) {
  const int tile = board[static_cast<std::size_t>(slot)];
  const int distance = std::abs(slot % grid.columns - tile % grid.columns) +
                       std::abs(slot / grid.columns - tile / grid.columns);
  const int transpositions = grid.slots() - cyclesOf(board);
  return transpositions % 2 == distance % 2;
}

std::vector<int> carryMoves(GridShape grid, std::span<const int> board, int slot) {
  if (!solvableCarrying(grid, board, slot)) return {};
  // The order to reach first: every tile home but the carried one, which has walked from its
  // home right, then down to the corner; walking it back ends the game.
  const int tile = board[static_cast<std::size_t>(slot)];
  std::vector<int> goal(static_cast<std::size_t>(grid.slots()));
  std::iota(goal.begin(), goal.end(), 0);
  std::vector<int> walk{tile};
  const auto step = [&goal, &walk](int to) {
    std::swap(goal[static_cast<std::size_t>(walk.back())], goal[static_cast<std::size_t>(to)]);
    walk.push_back(to);
  };
  while (walk.back() % grid.columns + 1 < grid.columns) step(walk.back() + 1);
  while (walk.back() + grid.columns < grid.slots()) step(walk.back() + grid.columns);

  Carrying carrying{grid, std::vector<int>(board.begin(), board.end()), slot, {}};
  if (!solveToCorner(carrying, goal)) return {};
  // The last entry of walk is the corner, where the tile already is, so it is left out. For tile 4
  // on a 3 by 3 grid walk is 4, 5, 8 and the moves added are 5 and 4.
  for (auto it = walk.rbegin() + 1; it != walk.rend(); ++it) carrying.moveTo(*it);
  return carrying.moves;
}

}  // namespace wtp1::soak

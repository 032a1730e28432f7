#pragma once
// The tile compositor and puzzle play: once per animation frame it builds the whole puzzle in the
// hidden page from the decoded frame, draws the overlays, reads one key and the pointer, and
// selects and swaps tiles by the rules of the variant in play.
#include <array>
#include <cstdint>
#include <span>

#include "engine/compositor_draw.hpp"
#include "engine/engine_context.hpp"
#include "engine/flow_word.hpp"
#include "engine/grid_layout.hpp"

namespace wtp1::engine {

// The pointer's reach: every position keeps at least 8 pixels into the grid.
inline constexpr int kPointerTop = 18;
inline constexpr int kPointerBottom = 182;

using TilePermutation = std::array<std::int16_t, kMaxSlots>;

enum class FrameEnd : std::uint8_t {
  InPlay,
  Solved,    // the last frame shows the picture and the clock only
  TimeOver,  // the same, the clock at 99:00
};

struct FrameResult {
  FrameEnd end = FrameEnd::InPlay;
  // In play: the key read (0 for one whose code is an end code or cmd::Quit or cmd::Continue,
  // which the play loop reads as its own), cmd::Selection after a selection (left button or
  // Enter) or a put-down (right button or Backspace).
  std::int16_t key = 0;
};

// One puzzle frame into the page pageFlag names (the flag is toggled).
FrameResult ComposePuzzleFrame(EngineContext& engine, std::int16_t& pageFlag,
                               std::int16_t gridIndex, TilePermutation& tilePerm);

// The result as the flow word carries it: the key, or cmd::Solved or cmd::TimeOver.
std::int16_t FlowWord(const FrameResult& result);

enum class SelectionResult : std::uint8_t {
  framed,    // a tile is framed now and its frame must be drawn at once
  unframed,  // the frame went away
  swapped,   // two tiles were exchanged; endFlag tells whether that solved the puzzle
  ignored,   // variant B: not a neighbour of the framed slot
};

// The click on slot under the rules of variant A (any two tiles) or B (neighbours only, the
// frame travels with the tile, a click on it steps the last move back and forth).
SelectionResult SelectSlot(PlayState& play, bool variantB, const GridLayout& grid,
                           std::span<std::int16_t> tilePerm, int slot);

// Lets go of the framed tile (in variant B's play the right button or Backspace): nothing is framed
// or carried any more, so the next selection takes up any tile. False when nothing was framed.
bool PutDownTile(PlayState& play);

// Solved when every slot holds its own tile (low byte compared).
bool IsSolved(const GridLayout& grid, std::span<const std::int16_t> tilePerm);

}  // namespace wtp1::engine

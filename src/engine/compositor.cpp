/*
 * Composes one frame of the puzzle at a time and applies the player's input to the tile order.
 * ComposePuzzleFrame draws the tiles, reads a key, draws the clock and marks, and then lets the
 * pointer select or move tiles, so a move shows in the next frame's tiles. The selection, the
 * clock and the end flag live in the shared PlayState and carry over between frames. FlowWord
 * turns a frame's result into the single number the play loop reads.
 */
#include "engine/compositor.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/clock.hpp"
#include "engine/end_picture.hpp"
#include "engine/poll_key.hpp"

namespace wtp1::engine {

namespace {

using platform::Vga;

constexpr std::uint16_t kLeftButtonAlone = 1;
constexpr std::uint16_t kRightButtonAlone = 2;
// Differs from 0 because ComposePuzzleFrame takes a gridOriginX of 0 to mean that the pointer has
// not been set up.
constexpr std::uint8_t kPointerSetUpOrigin0 = 1;  // gridOriginX when set up over a grid at x 0
constexpr PixelPoint kFirstSlotPoint{20, 20};

// Bounds each walk over the tile order by the shorter of grid and array, so neither is indexed
// past its end.
int usableSlots(const GridLayout& grid, std::span<const std::int16_t> tilePerm) {
  return std::min(grid.slotCount(), static_cast<int>(tilePerm.size()));
}

// Leaves gridOriginX nonzero, so later frames skip this and keep the pointer where the player put
// it.
void setUpPointer(EngineContext& engine, const GridLayout& grid) {
  platform::MouseDriver& mouse = engine.pc.mouse;
  mouse.setVerticalRange(kPointerTop, kPointerBottom);
  if (grid.originX == 4) {
    mouse.setHorizontalRange(12, 308);
    engine.play.gridOriginX = 4;
  } else {
    mouse.setHorizontalRange(8, 312);
    engine.play.gridOriginX = kPointerSetUpOrigin0;
  }
  const PixelPoint centre = SnapToTileCentre(grid, kFirstSlotPoint);
  mouse.setPosition(centre.x, centre.y);
}

// The arrow keys step the pointer one tile and put it in the middle of that tile.
bool moveByArrow(const GridLayout& grid, KeyCode key, PixelPoint& p) {
  switch (key) {
    case kKeyUp:
      p.y -= grid.tileHeight;
      break;
    case kKeyDown:
      p.y += grid.tileHeight;
      break;
    case kKeyLeft:
      p.x -= grid.tileWidth();
      break;
    case kKeyRight:
      p.x += grid.tileWidth();
      break;
    default:
      return false;
  }
  p = SnapToTileCentre(grid, p);
  return true;
}

// The play loop reads 4, 5, 10 and 30 in the flow word as solved, time over, quit and continue:
// a key of such a code (Ctrl+D, Ctrl+E, Ctrl+J or Ctrl+Enter, Ctrl+6) is no key in play.
KeyCode playKey(KeyCode key) {
  switch (key) {
    case cmd::Solved:
    case cmd::TimeOver:
    case cmd::Quit:
    case cmd::Continue:
      return 0;
    default:
      return key;
  }
}

// Turns the pointer by at most one of its four pictures per frame, however far the mouse went;
// after 3 comes 0.
void turnPointerOnMotion(EngineContext& engine) {
  const platform::MotionCounters motion = engine.pc.mouse.readMotion();
  if (motion.dx + motion.dy != 0) {
    engine.play.cursorFrame = static_cast<std::uint8_t>((engine.play.cursorFrame + 1) % 4);
  }
}

// The key goes in as polled and comes out as cmd::Selection when a click or a put-down acted, so
// the caller sees mouse and keyboard alike.
void playWithPointer(EngineContext& engine, const GridLayout& grid, std::int16_t& key,
                     TilePermutation& tilePerm) {
  platform::MouseDriver& mouse = engine.pc.mouse;
  const platform::MouseStatus status = mouse.read();
  PixelPoint p{status.x, status.y};
  if (moveByArrow(grid, key, p)) mouse.setPosition(p.x, p.y);
  // Settled before the put-down below can change the key, or putting a tile down would also select
  // the slot under the pointer.
  const bool selecting = status.buttons == kLeftButtonAlone || key == cmd::Selection;
  const bool variantB = engine.menu.puzzleVariant == 1;
  // Only variant B carries a tile that may need putting down; in A a click lets it go.
  if (variantB && (status.buttons == kRightButtonAlone || key == kKeyBackspace) &&
      PutDownTile(engine.play)) {
    key = cmd::Selection;
  }
  if (selecting) {
    key = cmd::Selection;
    // Turns the set-up mark of 1 back into the real origin, 0.
    const int pointerOriginX = engine.play.gridOriginX == 4 ? 4 : 0;
    const int slot = slotUnderPointer(grid, pointerOriginX, p);
    if (SelectSlot(engine.play, variantB, grid, tilePerm, slot) == SelectionResult::framed) {
      DrawSelectionFrame(engine, grid, slot);
    }
  }
  DrawPointerSprite(engine, p, engine.play.cursorFrame);
  turnPointerOnMotion(engine);
}

// A held button stops the frame loop, so one click acts once.
void finishFrame(EngineContext& engine) {
  while (engine.pc.mouse.read().buttons == kLeftButtonAlone) {
  }
  // The low byte picks sequencer register 2, the map mask, and the high byte 0F opens all four
  // planes for writing.
  engine.pc.vga.outWord(Vga::kSequencerIndexPort, 0x0F02);
}

}  // namespace

bool IsSolved(const GridLayout& grid, std::span<const std::int16_t> tilePerm) {
  const int slots = usableSlots(grid, tilePerm);
  for (int i = 0; i < slots; ++i) {
    // Compares the low byte alone, so an entry of 0x0105 in slot 5 counts as in place.
    if ((tilePerm[static_cast<std::size_t>(i)] & 0xFF) != i) return false;
  }
  return true;
}

// Forgets the frame and the way back but leaves the tile order as it is. The result tells whether
// there was a frame to drop.
bool PutDownTile(PlayState& play) {
  const bool framed = play.selectedSlot != kNoSlot;
  play.selectedSlot = kNoSlot;
  play.previousSlot = kNoSlot;
  return framed;
}

// The first selection frames a tile. In variant A a second one swaps the two tiles wherever they
// lie and drops the frame; in variant B the framed tile moves one step to a neighbour and stays
// framed.
SelectionResult SelectSlot(PlayState& play, bool variantB, const GridLayout& grid,
                           std::span<std::int16_t> tilePerm, int slot) {
  const int slots = usableSlots(grid, tilePerm);
  if (slot < 0 || slot >= slots) return SelectionResult::ignored;
  // A remembered slot that is not on this grid is no slot at all.
  if (play.selectedSlot >= slots) play.selectedSlot = kNoSlot;
  if (play.previousSlot >= slots) play.previousSlot = kNoSlot;

  const auto s = static_cast<std::uint8_t>(slot);
  const auto column = static_cast<std::uint8_t>(slot % grid.columns);
  const auto row = static_cast<std::uint8_t>(slot / grid.columns);
  if (play.selectedSlot == kNoSlot) {
    play.selectedSlot = s;
    play.selectedColumn = column;
    play.selectedRow = row;
    return SelectionResult::framed;
  }

  std::uint8_t targetColumn = column;
  std::uint8_t targetRow = row;
  if (s == play.selectedSlot) {
    // Selecting the framed tile again just drops the frame, unless variant B has a slot to send it
    // back to.
    if (!variantB || play.previousSlot == kNoSlot) {
      play.selectedSlot = kNoSlot;
      return SelectionResult::unframed;
    }
    // The framed tile goes back where it came from.
    play.targetSlot = play.previousSlot;
    targetColumn = play.previousColumn;
    targetRow = play.previousRow;
  } else {
    // Steps across plus steps down, so a diagonal neighbour is 2 away and variant B ignores it.
    const int distance = std::abs(column - play.selectedColumn) + std::abs(row - play.selectedRow);
    if (variantB && distance != 1) return SelectionResult::ignored;
    play.targetSlot = s;
  }

  std::swap(tilePerm[play.selectedSlot], tilePerm[play.targetSlot]);
  // The frame follows the tile: moving from slot 5 to 6 leaves 5 as previous and 6 as selected.
  // Selecting 6 again swaps back and leaves 6 as previous.
  if (variantB) {
    play.previousSlot = play.selectedSlot;
    play.previousColumn = play.selectedColumn;
    play.previousRow = play.selectedRow;
    play.selectedSlot = play.targetSlot;
    play.selectedColumn = targetColumn;
    play.selectedRow = targetRow;
  } else {
    play.selectedSlot = kNoSlot;
  }
  play.targetSlot = kNoSlot;
  // Read by the next ComposePuzzleFrame, after it has copied the tiles in their final order.
  play.endFlag = IsSolved(grid, tilePerm) ? 1 : 0;
  return SelectionResult::swapped;
}

FrameResult ComposePuzzleFrame(EngineContext& engine, std::int16_t& pageFlag,
                               std::int16_t gridIndex, TilePermutation& tilePerm) {
  PlayState& play = engine.play;
  const GridLayout& grid = gridLayout(gridIndex);
  engine.draw.fontSelector = static_cast<std::uint8_t>(gridIndex & 0xFF);
  // Has to come before the pointer is used, as playWithPointer reads the origin set here.
  if (play.gridOriginX == 0) setUpPointer(engine, grid);
  const std::uint16_t page = SelectDrawPage(engine.draw, pageFlag);
  CopyTiles(engine.pc.vga, grid, page, tilePerm);
  std::int16_t key = playKey(PollKey(engine.pc.keyboard));

  const bool paused = play.playMode == play::kPause;
  if (!paused) {
    DrawClock(engine);
    if (play.endFlag == 1) {
      // The last frame shows the picture and the clock only.
      finishFrame(engine);
      // One flag ends the play either way, and the minutes tell which: at 98:59 the result is
      // Solved, from 99 minutes on it is TimeOver.
      return {play.clockMinutes >= kTimeLimitMinutes ? FrameEnd::TimeOver : FrameEnd::Solved};
    }
    // Skipped while paused, which is what holds the clock still; otherwise it runs after the
    // drawing, so a new second shows in the next frame.
    AdvanceClock(engine);
  }
  if (play.selectedSlot != kNoSlot) DrawSelectionFrame(engine, grid, play.selectedSlot);
  if (play.playMode == play::kNumberHelp) DrawTileNumbers(engine, grid, tilePerm);
  DrawCornerMarks(engine, grid);
  if (paused) {
    DrawPauseBox(engine);
  } else {
    playWithPointer(engine, grid, key, tilePerm);
  }
  finishFrame(engine);
  return {FrameEnd::InPlay, key};
}

// In play the key itself is the flow word, which is why playKey blanks the keys that share a code
// with an ending.
std::int16_t FlowWord(const FrameResult& result) {
  switch (result.end) {
    case FrameEnd::Solved:
      return cmd::Solved;
    case FrameEnd::TimeOver:
      return cmd::TimeOver;
    case FrameEnd::InPlay:
      break;
  }
  return result.key;
}

}  // namespace wtp1::engine

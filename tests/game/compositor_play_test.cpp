// Puzzle play: the selection rules of both variants, the solved test, number help, pause, and
// the frame that waits for the button.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "compositor_fixture.hpp"
#include "engine/compositor.hpp"
#include "flow/random.hpp"
#include "main/shuffle.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::engine {
namespace {

using R = SelectionResult;

// One click on a slot and the play state expected right after it. In perm the index is the slot
// and the value the tile lying there. endFlag is 255 before the first swap, then 0, or 1 once a
// swap has solved the puzzle.
struct Step {
  int slot;
  SelectionResult result;
  std::uint8_t selected;
  std::uint8_t previous;
  std::array<std::int16_t, 9> perm;
  std::uint8_t endFlag;
};

// One swap away from solved: tiles 0 and 1 lie in each other's slots.
constexpr std::array<std::int16_t, 9> kStart = {1, 0, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<std::int16_t, 9> kSolved = {0, 1, 2, 3, 4, 5, 6, 7, 8};

// Plays the steps on one state, so each row of a table depends on the rows before it, and
// inserting or removing one changes what the later rows must expect. Slots past the ninth stay 0,
// which does no harm as a 3 x 3 grid does not look at them.
void runSteps(bool variantB, const std::vector<Step>& steps) {
  PlayState play;
  TilePermutation perm{};
  std::copy(kStart.begin(), kStart.end(), perm.begin());
  const GridLayout& grid = gridLayout(1);  // 3 x 3
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(::testing::Message() << "step " << i + 1 << ": slot " << s.slot);
    EXPECT_EQ(SelectSlot(play, variantB, grid, perm, s.slot), s.result);
    EXPECT_EQ(play.selectedSlot, s.selected);
    EXPECT_EQ(play.previousSlot, s.previous);
    EXPECT_EQ(play.targetSlot, kNoSlot) << "a working value only";
    EXPECT_TRUE(std::equal(s.perm.begin(), s.perm.end(), perm.begin()));
    EXPECT_EQ(play.endFlag, s.endFlag);
    // Column and row are compared just while a tile is framed; without one they carry no expected
    // value here.
    if (play.selectedSlot != kNoSlot) {
      EXPECT_EQ(play.selectedColumn, play.selectedSlot % 3);
      EXPECT_EQ(play.selectedRow, play.selectedSlot / 3);
    }
  }
}

// Two clicks make a swap, and the frame is gone after it. Clicking slots 0 and 8 exchanges tiles 1
// and 8, and endFlag leaves 255 for 0; the final swap of slots 1 and 0 puts both tiles home and
// sets it to 1.
TEST(TileSelectionTest, VariantASwapsAnyTwoTilesAndDropsTheFrame) {
  runSteps(false, {
                      {4, R::framed, 4, kNoSlot, kStart, 255},
                      {4, R::unframed, kNoSlot, kNoSlot, kStart, 255},
                      {0, R::framed, 0, kNoSlot, kStart, 255},
                      {8, R::swapped, kNoSlot, kNoSlot, {8, 0, 2, 3, 4, 5, 6, 7, 1}, 0},
                      {8, R::framed, 8, kNoSlot, {8, 0, 2, 3, 4, 5, 6, 7, 1}, 0},
                      {0, R::swapped, kNoSlot, kNoSlot, kStart, 0},
                      {1, R::framed, 1, kNoSlot, kStart, 0},
                      {0, R::swapped, kNoSlot, kNoSlot, kSolved, 1},
                  });
}

// The frame travels with the tile: selected is where it lies now, previous where it came from. A
// click on the framed slot itself moves the tile to previous: after 0 to 3, clicking 3 brings it
// back to 0 with previous 3, and clicking 0 then sends it to 3 again. Slot 2 is refused from slot
// 3 although the numbers are adjacent, because it ends the row above.
TEST(TileSelectionTest, VariantBMovesTheFramedTileToNeighboursAndStepsTheLastMoveBackAndForth) {
  runSteps(true, {
                     {0, R::framed, 0, kNoSlot, kStart, 255},
                     {0, R::unframed, kNoSlot, kNoSlot, kStart, 255},  // no move yet
                     {0, R::framed, 0, kNoSlot, kStart, 255},
                     {4, R::ignored, 0, kNoSlot, kStart, 255},  // diagonal
                     {2, R::ignored, 0, kNoSlot, kStart, 255},  // two columns on
                     {3, R::swapped, 3, 0, {3, 0, 2, 1, 4, 5, 6, 7, 8}, 0},
                     {2, R::ignored, 3, 0, {3, 0, 2, 1, 4, 5, 6, 7, 8}, 0},  // the row before
                     {3, R::swapped, 0, 3, kStart, 0},                       // back
                     {0, R::swapped, 3, 0, {3, 0, 2, 1, 4, 5, 6, 7, 8}, 0},  // forward again
                     {7, R::ignored, 3, 0, {3, 0, 2, 1, 4, 5, 6, 7, 8}, 0},
                     {4, R::swapped, 4, 3, {3, 0, 2, 4, 1, 5, 6, 7, 8}, 0},
                     {4, R::swapped, 3, 4, {3, 0, 2, 1, 4, 5, 6, 7, 8}, 0},
                     {0, R::swapped, 0, 3, kStart, 0},
                     {1, R::swapped, 1, 0, kSolved, 1},
                 });
}

// The cases cover a tile carried a step, one merely framed, nothing framed, and variant A.
// PutDownTile reports whether there was a tile to let go.
TEST(TileSelectionTest, PuttingDownLetsGoOfTheFramedTileInBothVariants) {
  struct Case {
    bool variantB;
    std::vector<int> clicks;  // before the put-down
    bool framed;
    std::array<std::int16_t, 9> perm;
  };
  for (const Case& c :
       {Case{true, {0, 3}, true, {3, 0, 2, 1, 4, 5, 6, 7, 8}}, Case{true, {0}, true, kStart},
        Case{true, {}, false, kStart}, Case{false, {4}, true, kStart}}) {
    SCOPED_TRACE(::testing::Message()
                 << "variant " << (c.variantB ? 'B' : 'A') << ", " << c.clicks.size() << " clicks");
    PlayState play;
    TilePermutation perm{};
    std::copy(kStart.begin(), kStart.end(), perm.begin());
    const GridLayout& grid = gridLayout(1);
    for (const int slot : c.clicks) SelectSlot(play, c.variantB, grid, perm, slot);
    // Taken after the clicks, as they may have changed it: 255 when no swap was made, 0 after the
    // step from slot 0 to 3.
    const std::uint8_t endFlag = play.endFlag;
    EXPECT_EQ(PutDownTile(play), c.framed);
    EXPECT_EQ(play.selectedSlot, kNoSlot);
    EXPECT_EQ(play.previousSlot, kNoSlot) << "no step to take back";
    EXPECT_TRUE(std::equal(c.perm.begin(), c.perm.end(), perm.begin())) << "no tile moves";
    EXPECT_EQ(play.endFlag, endFlag);
    // Any tile can be taken up next, also one far from where the last was put down.
    EXPECT_EQ(SelectSlot(play, c.variantB, grid, perm, 8), R::framed);
    EXPECT_EQ(play.selectedSlot, 8);
  }
}

// Variant B with the put-down: whatever the start and whichever tile was taken up first, the game
// can be won. The solver plays on the rules alone: a tile taken up at random and carried one step,
// as a player does before seeing the way; then along the snake through the grid (each slot a
// neighbour of the one before) the tile that belongs to the next place is taken up where it lies
// and carried back along the snake to its home, and put down. Without the put-down the carried
// tile is a sliding puzzle's gap, and about half the first choices can never be solved.
TEST(TileSelectionTest, VariantBWithThePutDownSolvesEveryShuffleOfEveryGrid) {
  for (std::int16_t gridIndex = 1; gridIndex <= 11; ++gridIndex) {
    const GridLayout& grid = gridLayout(gridIndex);
    const int n = grid.slotCount();
    // Odd rows run backwards so that consecutive entries are neighbours at the row ends too. For 3
    // x 3 this gives 0 1 2 5 4 3 6 7 8.
    std::vector<int> snake;
    for (int r = 0; r < grid.rows; ++r) {
      for (int c = 0; c < grid.columns; ++c) {
        snake.push_back(r * grid.columns + (r % 2 == 0 ? c : grid.columns - 1 - c));
      }
    }
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
      SCOPED_TRACE(::testing::Message() << "grid " << gridIndex << ", seed " << seed);
      game::Random random(seed);
      std::array<std::int16_t, game::kMaxPieces> shuffled{};
      game::ShuffleTiles(static_cast<std::int16_t>(n), shuffled, random);
      TilePermutation perm{};
      std::copy(shuffled.begin(), shuffled.end(), perm.begin());
      PlayState play;
      resetForNewGame(play);

      const int first = static_cast<int>(random.next() * n);
      // Up and down need a range check alone, but left and right need the column: in a 3 x 3 grid
      // slot 3 has slot 2 before it by number, yet not beside it. Slot 0 gets 3 and 1.
      std::vector<int> neighbours;
      for (const int other : {first - grid.columns, first + grid.columns}) {
        if (other >= 0 && other < n) neighbours.push_back(other);
      }
      if (first % grid.columns > 0) neighbours.push_back(first - 1);
      if (first % grid.columns < grid.columns - 1) neighbours.push_back(first + 1);
      const int step = neighbours[static_cast<std::size_t>(random.next() * neighbours.size())];
      ASSERT_EQ(SelectSlot(play, true, grid, perm, first), R::framed);
      // This step also guarantees at least one swap, so endFlag is settled even if the step
      // happens to solve the puzzle and the loop below has nothing to move.
      ASSERT_EQ(SelectSlot(play, true, grid, perm, step), R::swapped);

      // The places snake[0] to snake[k - 1] already hold their own tiles, and the carrying never
      // touches them again. Moving a tile from j to k pushes each tile in between one place
      // towards the end of the snake.
      for (std::size_t k = 0; k < snake.size(); ++k) {
        // The search can start at k and needs no end check: the tiles before k are home, so the
        // wanted one lies at k or later.
        std::size_t j = k;
        while (perm[static_cast<std::size_t>(snake[j])] != snake[k]) ++j;
        if (j == k) continue;
        // The tile carried before must be let go first; otherwise the next click would be a move
        // of that tile, or be ignored, instead of framing a new one.
        PutDownTile(play);
        ASSERT_EQ(SelectSlot(play, true, grid, perm, snake[j]), R::framed);
        // Visits j - 1 down to k, and the test before the decrement keeps the unsigned index from
        // wrapping when k is 0. From j = 4 to k = 2 it clicks snake[3] and then snake[2].
        for (std::size_t m = j; m-- > k;) {
          ASSERT_EQ(SelectSlot(play, true, grid, perm, snake[m]), R::swapped) << "to " << snake[m];
        }
      }
      EXPECT_TRUE(IsSolved(grid, perm));
      EXPECT_EQ(play.endFlag, 1) << "the last move was seen to solve it";
    }
  }
}

// A 3 x 3 grid has slots 0 to 8. The first click must frame instead of trying a move from slot 40,
// and the second must unframe, which shows that the remembered 30 was dropped as well: otherwise
// it would be a step back. Slot 9 is the first one outside.
TEST(TileSelectionTest, RememberedSlotsOffTheGridAreNoSlots) {
  PlayState play;
  play.selectedSlot = 40;  // left from a larger grid
  play.previousSlot = 30;
  TilePermutation perm{};
  std::copy(kStart.begin(), kStart.end(), perm.begin());
  EXPECT_EQ(SelectSlot(play, true, gridLayout(1), perm, 2), R::framed);
  EXPECT_EQ(play.selectedSlot, 2);
  EXPECT_EQ(SelectSlot(play, true, gridLayout(1), perm, 2), R::unframed);
  EXPECT_EQ(SelectSlot(play, true, gridLayout(1), perm, 9), R::ignored);
  EXPECT_TRUE(std::equal(kStart.begin(), kStart.end(), perm.begin()));
}

TEST(TileSelectionTest, SolvedComparesTheLowByteOfEverySlotOfTheGrid) {
  TilePermutation perm{};
  for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = static_cast<std::int16_t>(i);
  EXPECT_TRUE(IsSolved(gridLayout(11), perm));
  // 0x100 + 47 is 303, whose low byte is still 47, so the slot counts as right.
  perm[47] = 0x100 + 47;
  EXPECT_TRUE(IsSolved(gridLayout(11), perm));
  perm[40] = 41;
  EXPECT_FALSE(IsSolved(gridLayout(11), perm));
  EXPECT_TRUE(IsSolved(gridLayout(1), perm)) << "slots beyond the grid do not count";
}

// Plays whole frames with mouse and keys on the engine rig. The permutation belongs to the fixture
// and starts as the identity; start() resets the play state but not the tiles, so a test that
// loops over cases has to reset perm itself where a case moves tiles.
class PuzzlePlayTest : public testing::EngineTest {
 protected:
  // Snaps from one pixel inside the tile, because a hot spot on a tile's first column or row still
  // belongs to the tile to the left or above.
  PixelPoint centreOf(std::int16_t grid, int slot) const {
    const GridLayout& g = gridLayout(grid);
    const PixelPoint o = g.slotOrigin(slot);
    return SnapToTileCentre(g, {o.x + 1, o.y + 1});
  }
  void pointAt(std::int16_t grid, int slot) {
    const PixelPoint c = centreOf(grid, slot);
    pc.mouse.moveTo(c.x, c.y);
  }
  // The press comes before the frame and the release is scheduled 30 ms later, since compose()
  // does not return while the left button is held alone. Gives the page that frame was drawn into;
  // its result is left in command.
  std::uint16_t click(std::int16_t grid, int slot) {
    pointAt(grid, slot);
    holdLeftButtonFor(platform::pitFromMilliseconds(30));
    return compose(grid, perm);
  }
  // The variant is set before the new game begins. One frame is drawn here, so a test's first
  // click falls into a later one.
  void start(std::int16_t grid, std::uint8_t variant) {
    menu.puzzleVariant = variant;
    newGame();
    compose(grid, perm);
  }
  // Sixteen ticks make one second of the game clock.
  void waitTicks(int ticks) { pc.machine.waitFor(ticks * platform::kPitPerTick); }
  // Looks at rows 10 to 189 and leaves out the box that holds the clock or PAUSE. The check relies
  // on the painted pictures staying below the ink colour.
  bool anyInkOutsideStatusBox(std::uint16_t page) const {
    for (int y = 10; y < 190; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool box = x >= 259 && x <= 308 && y >= 165 && y <= 184;
        if (!box && inked(page, x, y)) return true;
      }
    }
    return false;
  }

  TilePermutation perm = identity();
};

TEST_F(PuzzlePlayTest, AClickFramesTheTileAtOnceAndReturnsThirteen) {
  paintWorkPage();
  start(11, 0);
  const std::uint16_t page = click(11, 9);
  EXPECT_EQ(command, cmd::Selection);
  EXPECT_EQ(play.selectedSlot, 9);
  // The tiles of grid 11 are 40 x 30 pixels, so these two points lie in the middle of the top edge
  // and on the last row of the bottom edge.
  const PixelPoint o = gridLayout(11).slotOrigin(9);
  EXPECT_TRUE(inked(page, o.x + 20, o.y) && inked(page, o.x + 20, o.y + 29))
      << "the frame is in the very frame of the click";
  const std::uint16_t next = compose(11, perm);
  EXPECT_EQ(command, 0);
  EXPECT_TRUE(inked(next, o.x + 20, o.y + 1)) << "and in the frames after it";
}

TEST_F(PuzzlePlayTest, OnlyTheLeftButtonAloneOrEnterSelects) {
  struct Case {
    bool left, right, enter;
    std::int16_t command;
    std::uint8_t selected;
  };
  for (const Case c : {Case{true, false, false, 13, 5}, Case{false, true, false, 0, kNoSlot},
                       Case{true, true, false, 0, kNoSlot}, Case{false, false, true, 13, 5}}) {
    start(11, 0);
    pointAt(11, 5);
    // A left button held alone keeps the frame waiting, so its release has to be scheduled. The
    // other combinations do not hold the frame up and are let go after it.
    if (c.left && !c.right) {
      holdLeftButtonFor(platform::pitFromMilliseconds(10));
    } else {
      pc.mouse.setButton(0, c.left);
      pc.mouse.setButton(1, c.right);
    }
    if (c.enter) tapKey(platform::scan::kEnter);
    compose(11, perm);
    EXPECT_EQ(command, c.command) << c.left << c.right << c.enter;
    EXPECT_EQ(play.selectedSlot, c.selected);
    pc.mouse.setButton(0, false);
    pc.mouse.setButton(1, false);
  }
}

// The second column of grid 11 starts at x 40: a hot spot at 40 still gives slot 0, and 41 gives
// slot 1. The last pair does it in both directions at once: (256, 145) is the first pixel of slot
// 19 in the five-column grid 4 and selects slot 13, one row up and one column left.
TEST_F(PuzzlePlayTest, AHotSpotOnATilesFirstPixelSelectsTheTileAboveOrLeft) {
  struct Case {
    std::int16_t grid;
    PixelPoint at;
    std::uint8_t slot;
  };
  for (const Case c : {Case{11, {40, 25}, 0}, Case{11, {41, 25}, 1}, Case{11, {20, 40}, 0},
                       Case{11, {20, 41}, 8}, Case{1, {108, 40}, 0}, Case{1, {109, 40}, 1},
                       Case{4, {256, 145}, 13}, Case{4, {257, 146}, 19}}) {
    start(c.grid, 0);
    pc.mouse.moveTo(c.at.x, c.at.y);
    holdLeftButtonFor(platform::pitFromMilliseconds(10));
    compose(c.grid, perm);
    EXPECT_EQ(play.selectedSlot, c.slot) << "grid " << c.grid << " at " << c.at.x << "," << c.at.y;
  }
}

TEST_F(PuzzlePlayTest, TheFrameWaitsWhileTheLeftButtonIsHeld) {
  start(11, 0);
  pointAt(11, 3);
  // The hook lets the button go when virtual time reaches this moment, so a frame that did not
  // wait would return with the action still pending and the clock short of it.
  const platform::PitTime release = pc.machine.now() + 40 * platform::kPitPerTick;
  pc.mouse.setButton(0, true);
  hooks.schedule(release, [this] { pc.mouse.setButton(0, false); });
  compose(11, perm);
  EXPECT_EQ(command, cmd::Selection);
  EXPECT_FALSE(hooks.pending()) << "returned only after the release";
  EXPECT_GE(pc.machine.now(), release);
}

TEST_F(PuzzlePlayTest, TheSolvedStateIsOnlySeenAfterASwap) {
  paintWorkPage();
  start(1, 0);  // the identity: solved before any move
  compose(1, perm);
  EXPECT_EQ(command, 0) << "a solved start is played";
  // Two clicks on the same slot frame and unframe its tile, so endFlag stays at its new-game value
  // and the identity is still not reported as solved.
  click(1, 0);
  click(1, 0);  // framed and unframed: no swap
  compose(1, perm);
  EXPECT_EQ(command, 0);
  click(1, 0);
  click(1, 1);  // swapped out of order
  EXPECT_EQ(play.endFlag, 0);
  click(1, 1);
  click(1, 0);  // and back: solved
  EXPECT_EQ(command, cmd::Selection) << "the solving click is still a selection";
  EXPECT_EQ(play.endFlag, 1);
  // The click that completes the picture has already returned as a selection; the solved word
  // comes with the frame after it.
  const std::uint16_t page = compose(1, perm);
  EXPECT_EQ(command, cmd::Solved);
  EXPECT_FALSE(anyInkOutsideStatusBox(page)) << "no marks, frame or pointer in the last frame";
  EXPECT_TRUE(glyphAt(page, ':', 16, 280, 167)) << "but the clock";
  EXPECT_EQ(pixel(page, 60, 40), workPattern(60, 40)) << "the solved picture";
  const std::uint8_t seconds = play.clockSeconds;
  // Four seconds' worth of ticks, enough to show a clock that still ran.
  waitTicks(64);
  compose(1, perm);
  EXPECT_EQ(command, cmd::Solved) << "for good";
  EXPECT_EQ(play.clockSeconds, seconds) << "the time is frozen";
}

TEST_F(PuzzlePlayTest, NinetyNineMinutesEndTheGameWithFive) {
  start(11, 0);
  play.clockMinutes = 98;
  play.clockSeconds = 59;
  // Puts the clock's last seen 16-tick group level with the timer, so that waiting 16 ticks gives
  // exactly one second. With the tick counter at 0x135 the low byte 0x35 gives group 3, and 16
  // ticks later it is 4.
  play.lastTickGroup = static_cast<std::uint8_t>((pc.timer().ticks() & 0xFF) >> 4);
  waitTicks(16);
  const std::uint16_t last = compose(11, perm);
  EXPECT_EQ(command, 0) << "the frame that reaches 99:00 still plays";
  // The second character of "98:59" stands at 264 + 8: the frame draws the time before it advances
  // it to 99:00.
  EXPECT_TRUE(glyphAt(last, '8', 14, 272, 167)) << "and shows the time before it";
  EXPECT_EQ(play.clockMinutes, 99);
  EXPECT_EQ(play.clockSeconds, 0);
  EXPECT_EQ(play.endFlag, 1);
  const std::uint16_t page = compose(11, perm);
  EXPECT_EQ(command, cmd::TimeOver);
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(glyphAt(page, static_cast<std::uint8_t>("99:00"[k]), 14, 264 + 8 * k, 167));
  }
}

// Slot 10 lies in row 1, column 2 of the eight-column grid, so it is no neighbour of slot 0. The
// click is still reported as a selection, while the tile and its frame stay put.
TEST_F(PuzzlePlayTest, VariantBIgnoresAFarClickButStillReportsIt) {
  start(11, 1);
  click(11, 0);
  click(11, 10);  // one row down and two columns on
  EXPECT_EQ(command, cmd::Selection);
  EXPECT_EQ(play.selectedSlot, 0);
  EXPECT_EQ(perm, identity());
  click(11, 8);  // straight below
  EXPECT_EQ(play.selectedSlot, 8);
  EXPECT_EQ(perm[8], 0);
  EXPECT_EQ(perm[0], 8);
}

// In play the right button (alone) or Backspace puts the framed tile down; a put-down is a
// selection (13, the click sound); with nothing framed they do nothing.
TEST_F(PuzzlePlayTest, TheRightButtonOrBackspacePutsTheCarriedTileDown) {
  struct Case {
    const char* input;
    bool rightButton;
    bool moveFirst;  // carry the tile a step before the put-down
    std::int16_t command;
  };
  // With nothing framed Backspace is no put-down and comes back as its own key code, 8; the test
  // uses that value to tell this case from the others.
  for (const Case c : {Case{"right button", true, true, cmd::Selection},
                       Case{"Backspace", false, true, cmd::Selection},
                       Case{"right button before a move", true, false, cmd::Selection},
                       Case{"Backspace with nothing framed", false, false, 8}}) {
    SCOPED_TRACE(c.input);
    paintWorkPage();
    perm = identity();
    start(11, 1);
    const bool nothingFramed = c.command == 8;
    if (!nothingFramed) click(11, 9);
    if (c.moveFirst) click(11, 10);
    if (c.rightButton) {
      pc.mouse.setButton(1, true);
    } else {
      tapKey(platform::scan::kBackspace);
    }
    // The pointer is drawn in the same ink as the frame, so it has to be elsewhere when the old
    // frame's pixel is checked.
    pointAt(11, 30);  // far from the tile put down
    compose(11, perm);
    // The right button must be up before the next click, as a left press counts only when it is
    // alone.
    pc.mouse.setButton(1, false);
    EXPECT_EQ(command, c.command);
    EXPECT_EQ(play.selectedSlot, kNoSlot);
    EXPECT_EQ(play.previousSlot, kNoSlot);
    const std::uint16_t page = compose(11, perm);
    EXPECT_EQ(command, 0);
    // A tile carried a step lies in slot 10 by now, otherwise it is still in slot 9.
    const PixelPoint o = gridLayout(11).slotOrigin(c.moveFirst ? 10 : 9);
    EXPECT_FALSE(inked(page, o.x + 20, o.y)) << "the frame is gone from the next frame on";
    TilePermutation expected = identity();
    if (c.moveFirst) std::swap(expected[9], expected[10]);
    EXPECT_EQ(perm, expected);
    // Slot 30 is no neighbour of 9 or 10, so variant B would ignore this click if the tile were
    // still framed.
    click(11, 30);
    EXPECT_EQ(play.selectedSlot, 30) << "the next click takes up any tile";
    EXPECT_EQ(perm, expected);
    compose(11, perm);
    EXPECT_EQ(command, 0);
  }
}

// Variant A has no put-down: a framed tile is let go only by clicking it again, so the right
// button and Backspace leave it framed and make no selection (no click sound).
TEST_F(PuzzlePlayTest, VariantAKeepsTheFramedTileOnTheRightButtonAndBackspace) {
  for (const bool rightButton : {true, false}) {
    SCOPED_TRACE(rightButton ? "right button" : "Backspace");
    perm = identity();
    start(11, 0);
    click(11, 9);
    if (rightButton) {
      pc.mouse.setButton(1, true);
    } else {
      tapKey(platform::scan::kBackspace);
    }
    compose(11, perm);
    pc.mouse.setButton(1, false);
    // Not compared with 0, because Backspace may still be handed back as an ordinary key.
    EXPECT_NE(command, cmd::Selection);
    EXPECT_EQ(play.selectedSlot, 9);
    // Swaps slots 9 and 30 in one click, which works only with the first tile still framed.
    click(11, 30);
    TilePermutation expected = identity();
    std::swap(expected[9], expected[30]);
    EXPECT_EQ(perm, expected) << "the next click swaps with the tile still framed";
  }
}

// Ctrl+D, Ctrl+E, Ctrl+J, Ctrl+Enter and Ctrl+6 type 4, 5, 10, 10 and 30, which the play loop
// reads as solved, time over, quit and continue: in play they are no key. Other control keys
// come back as they are.
TEST_F(PuzzlePlayTest, KeysWithTheFlowWordsCodesAreNoKeysInPlay) {
  // The expected command is 0 where the typed code would read as a flow word, else the control
  // code itself, which for a letter is its place in the alphabet: A is 1, K is 11.
  struct Case {
    const char* name;
    std::uint8_t scanCode;
    std::int16_t command;
  };
  namespace scan = platform::scan;
  for (const Case c :
       {Case{"Ctrl+D", scan::kD, 0}, Case{"Ctrl+E", scan::kE, 0}, Case{"Ctrl+J", scan::kJ, 0},
        Case{"Ctrl+Enter", scan::kEnter, 0}, Case{"Ctrl+6", scan::kDigit1 + 5, 0},
        Case{"Ctrl+A", scan::kA, 1}, Case{"Ctrl+C", scan::kC, 3}, Case{"Ctrl+F", scan::kF, 6},
        Case{"Ctrl+K", scan::kK, 11}}) {
    SCOPED_TRACE(c.name);
    perm = identity();
    // Leaves the picture unsolved, so neither the tiles nor endFlag can give a reason to end the
    // game.
    std::swap(perm[0], perm[1]);
    const TilePermutation before = perm;
    start(11, 0);
    // The pointer stays on slot 5, so a Ctrl+Enter taken for plain Enter would unframe the tile
    // and show up in selectedSlot.
    click(11, 5);  // a tile framed
    pc.keyboard.press(scan::kCtrl, false);
    tapKey(c.scanCode);
    // Ctrl has to be down during the whole tap, as the keys would otherwise type their plain
    // characters.
    pc.keyboard.release(scan::kCtrl, false);
    compose(11, perm);
    EXPECT_EQ(command, c.command);
    EXPECT_EQ(perm, before);
    EXPECT_EQ(play.selectedSlot, 5);
    EXPECT_NE(play.endFlag, 1);
    compose(11, perm);
    EXPECT_EQ(command, 0) << "the game goes on";
  }
}

TEST_F(PuzzlePlayTest, NumberHelpShowsHomeNumbersInTheGridsCharacterSet) {
  struct Case {
    std::int16_t grid;
    int rows;
  };
  for (const Case c : {Case{8, 14}, Case{11, 14}, Case{3, 16}, Case{10, 16}, Case{1, 16}}) {
    SCOPED_TRACE(c.grid);
    paint([](int, int, int) { return std::uint8_t{0}; });
    const GridLayout& g = gridLayout(c.grid);
    perm = identity();
    // Reversed so that the numbers shown differ from the slot numbers: in grid 11 slot 0 holds
    // tile 47 and must show 48. Only the grid's own slots are turned round.
    std::reverse(perm.begin(), perm.begin() + g.slotCount());
    start(c.grid, 0);
    const int last = g.slotCount() - 1;
    // The pointer's ink would spoil the exact comparison, so it waits on the last slot, which the
    // loop below leaves out.
    pointAt(c.grid, last);  // the pointer out of the way
    play.playMode = play::kNumberHelp;
    const std::uint8_t seconds = play.clockSeconds;
    waitTicks(16);
    const std::uint16_t page = compose(c.grid, perm);
    EXPECT_EQ(play.clockSeconds, seconds + 1) << "the clock runs";
    EXPECT_FALSE(inked(page, 259, 175)) << "but is not drawn";
    for (int slot = 0; slot < last; ++slot) {
      const int n = perm[static_cast<std::size_t>(slot)] + 1;
      // Numbers start at 1 and are left-aligned: 48 gives 4 and 8, while 7 gives 7 and -1, which
      // stands for a cell that must stay empty.
      const std::array<int, 2> digits = {n < 10 ? n : n / 10, n < 10 ? -1 : n % 10};
      const PixelPoint o = g.slotOrigin(slot);
      for (int k = 0; k < 2; ++k) {
        const int x0 = o.x + 8 + 8 * k;
        for (int r = 0; r < 16; ++r) {
          for (int b = 0; b < 8; ++b) {
            bool expected = false;
            // Each cell is checked over 16 rows, so with the 14-row set the last two have to be
            // free of ink. This tells the two character sets apart.
            if (digits[k] >= 0 && r < c.rows) {
              const auto bits = platform::glyphRows(static_cast<std::uint8_t>('0' + digits[k]),
                                                    c.rows)[static_cast<std::size_t>(r)];
              expected = (bits & (0x80 >> b)) != 0;
            }
            ASSERT_EQ(inked(page, x0 + b, o.y + 3 + r), expected)
                << "slot " << slot << " number " << n << " digit " << k << " row " << r;
          }
        }
      }
    }
  }
}

TEST_F(PuzzlePlayTest, PauseStopsClockAndSelectionButKeepsTilesAndKeys) {
  paintWorkPage();
  start(11, 0);
  click(11, 2);  // framed before the pause
  // Set after the click, since a paused game would not have framed the tile.
  play.playMode = play::kPause;
  const std::uint8_t seconds = play.clockSeconds;
  waitTicks(40);
  pointAt(11, 20);
  // Makes a click that would swap slots 2 and 20 if the game were running; the frame still has to
  // wait for its release.
  holdLeftButtonFor(platform::pitFromMilliseconds(30));
  tapKey(platform::scan::kSpace);
  const std::uint16_t page = compose(11, perm);
  EXPECT_EQ(command, ' ') << "keys are still returned";
  EXPECT_FALSE(hooks.pending()) << "the button is still waited for";
  EXPECT_EQ(play.selectedSlot, 2) << "no selection";
  EXPECT_EQ(perm, identity());
  EXPECT_EQ(play.clockSeconds, seconds);
  // PAUSE takes the place of the clock, with the same five cells from x 264.
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(glyphAt(page, static_cast<std::uint8_t>("PAUSE"[k]), 14, 264 + 8 * k, 167));
  }
  const PixelPoint pointer = centreOf(11, 20);
  // A point the pointer's shape would ink, taken from its corner 8 pixels above and to the left of
  // the hot spot.
  EXPECT_FALSE(inked(page, pointer.x - 8 + 5, pointer.y - 8)) << "no pointer";
  EXPECT_EQ(pixel(page, pointer.x, pointer.y), workPattern(pointer.x, pointer.y));
  const PixelPoint framed = gridLayout(11).slotOrigin(2);
  EXPECT_TRUE(inked(page, framed.x + 20, framed.y)) << "the frame stays";
  EXPECT_TRUE(inked(page, 0, 10)) << "and the corner marks";
}

}  // namespace
}  // namespace wtp1::engine

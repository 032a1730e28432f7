// Grid geometry, the tile copy and the overlays of the tile compositor.
#include "engine/compositor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "compositor_fixture.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::engine {
namespace {

class CompositorTest : public testing::EngineTest {};

// Expected geometry of one grid, in pixels: firstX and lastX bound the covered columns
// inclusively, and width and height are those of one tile.
struct GridCase {
  std::int16_t index;
  int pieces, columns, rows, width, height, originX, firstX, lastX;
};

// The numbers in a row depend on each other: pieces is columns * rows, rows * height is 180, and
// columns * width is 320 or 312. At 312 the grid is inset by 4 pixels on both sides, so grid 5
// covers 6 * 52 = 312 pixels, from 4 to 315. The widths are multiples of 4, which makes a tile
// start on a whole byte in planar memory.
constexpr std::array<GridCase, 11> kGridCases = {{
    {1, 9, 3, 3, 104, 60, 4, 4, 315},
    {2, 12, 4, 3, 80, 60, 0, 0, 319},
    {3, 16, 4, 4, 80, 45, 0, 0, 319},
    {4, 20, 5, 4, 64, 45, 0, 0, 319},
    {5, 18, 6, 3, 52, 60, 4, 4, 315},
    {6, 24, 6, 4, 52, 45, 4, 4, 315},
    {7, 30, 6, 5, 52, 36, 4, 4, 315},
    {8, 36, 6, 6, 52, 30, 4, 4, 315},
    {9, 32, 8, 4, 40, 45, 0, 0, 319},
    {10, 40, 8, 5, 40, 36, 0, 0, 319},
    {11, 48, 8, 6, 40, 30, 0, 0, 319},
}};

TEST(GridLayoutTest, EveryGridHasItsTilesSlotsAndRange) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.index);
    const GridLayout& g = gridLayout(c.index);
    EXPECT_EQ(g.tileWidth(), c.width);
    EXPECT_EQ(g.tileHeight, c.height);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.slotCount(), c.pieces);
    EXPECT_EQ(g.originX, c.originX);
    EXPECT_EQ(g.originX + g.columns * g.tileWidth() - 1, c.lastX) << "covered x range";
    EXPECT_EQ(g.rows * g.tileHeight, 180) << "rows 10..189";
    // 801 is row 10 * 80 bytes plus one byte for the 4-pixel inset. A full-width grid starts at
    // 800 instead.
    EXPECT_EQ(g.slotOffsets[0] == 801, c.originX == 4);
    // The terminator sits one past the last slot, so the offset array needs room for 49 entries to
    // serve the 48-piece grid.
    EXPECT_EQ(g.slotOffsets[static_cast<std::size_t>(c.pieces)], 0) << "the list ends with 0";
    for (int s = 0; s < c.pieces; ++s) {
      const int x = c.originX + s % c.columns * c.width;
      const int y = 10 + s / c.columns * c.height;
      // A row takes 80 bytes per plane and a byte covers four pixels. Slot 4 of grid 1 starts at x
      // = 4 + 104 = 108 and y = 10 + 60 = 70, which gives 70 * 80 + 27 = 5627.
      ASSERT_EQ(g.slotOffsets[static_cast<std::size_t>(s)], y * 80 + x / 4) << "slot " << s;
      ASSERT_EQ(g.slotOrigin(s), (PixelPoint{x, y}));
    }
  }
}

TEST(GridLayoutTest, OnlyTheLowByteOfTheIndexCountsAndStrayIndexesGiveTheFirstGrid) {
  // Addresses are compared, not contents, so gridLayout has to hand out the same object for equal
  // low bytes. 0x10B has the low byte 0x0B, which is 11.
  EXPECT_EQ(&gridLayout(0x10B), &gridLayout(11));
  EXPECT_EQ(&gridLayout(0x0105), &gridLayout(5));
  // 12 is the first index past the table, and -1 has the low byte 255, so negative indexes take
  // the same fallback as large ones.
  for (std::int16_t stray : {0, 12, 255, -1})
    EXPECT_EQ(&gridLayout(stray), &gridLayout(1)) << stray;
}

TEST(GridLayoutTest, SnapGoesToTheCentreOfTheTileAfterClamping) {
  struct Case {
    std::int16_t grid;
    PixelPoint in, out;
  };
  // The expected centre is the slot origin plus half the tile size, rounded down. For {80, 55} in
  // grid 3, column 80 / 80 = 1 and row (55 - 10) / 45 = 1 give the slot at (80, 55), whose centre
  // is (80 + 40, 55 + 22) = (120, 77).
  for (const Case c : {
           Case{1, {20, 20}, {56, 40}},      // slot 0 of an inset grid
           Case{11, {20, 20}, {20, 25}},     // slot 0 of a full-width grid
           Case{3, {100, 100}, {120, 122}},  // H = 45: the centre is 22 rows down
           Case{3, {79, 54}, {40, 32}},      // the last pixel of slot 0
           Case{3, {80, 55}, {120, 77}},     // the first pixel of slot 5
           Case{1, {400, 400}, {264, 160}},  // far off: the last tile
           Case{11, {-50, -50}, {20, 25}},   // before the grid: the first tile
           Case{4, {319, 189}, {288, 167}}, Case{5, {3, 9}, {30, 40}},  // left of an inset grid
       }) {
    EXPECT_EQ(SnapToTileCentre(gridLayout(c.grid), c.in), c.out)
        << "grid " << c.grid << " at " << c.in.x << "," << c.in.y;
  }
}

// slotUnderPointer and SnapToTileCentre draw the tile border one pixel apart. In grid 3, x = 80
// still counts as column 0 here, while the snap already puts it in column 1, so one cannot stand
// in for the other.
TEST(GridLayoutTest, ThePointerOnATilesFirstPixelBelongsToTheTileAboveOrLeft) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.index);
    const GridLayout& g = gridLayout(c.index);
    const int origin = c.originX;
    // Column 0 is left out because it has no left neighbour. The fixed y of 30 lies in the first
    // row of every grid, as even the lowest tiles cover rows 10 to 39.
    for (int col = 1; col < c.columns; ++col) {
      const int edge = origin + col * c.width;  // the first pixel column of the tile
      EXPECT_EQ(slotUnderPointer(g, origin, {edge, 30}), col - 1);
      EXPECT_EQ(slotUnderPointer(g, origin, {edge + 1, 30}), col);
    }
    for (int row = 1; row < c.rows; ++row) {
      const int edge = 10 + row * c.height;
      EXPECT_EQ(slotUnderPointer(g, origin, {origin + 10, edge}), (row - 1) * c.columns);
      EXPECT_EQ(slotUnderPointer(g, origin, {origin + 10, edge + 1}), row * c.columns);
    }
    // The corners of the pointer's reach are the corner slots.
    const int left = origin == 4 ? 12 : 8;
    // These limits lie 8 pixels inside the grid's edges: an inset grid ends before x = 316, and
    // 316 - 8 = 308. The pointer sprite reaches from 8 pixels before the hot spot to 7 after it,
    // so at 308 it covers 300 to 315 and stays on the grid.
    const int right = origin == 4 ? 308 : 312;
    EXPECT_EQ(slotUnderPointer(g, origin, {left, 18}), 0);
    EXPECT_EQ(slotUnderPointer(g, origin, {right, 182}), c.pieces - 1);
  }
  // Off the grid, the nearest slot rather than one beyond the permutation.
  EXPECT_EQ(slotUnderPointer(gridLayout(11), 0, {0, 0}), 0);
  // Without limiting the row and column, a position below or right of the grid would yield an
  // index past slot 47 and read the permutation out of range.
  EXPECT_EQ(slotUnderPointer(gridLayout(11), 0, {319, 199}), 47);
}

TEST_F(CompositorTest, PageFlagChoosesTheHiddenPageAndToggles) {
  struct Case {
    std::int16_t flagIn, flagOut;
    std::uint16_t page;
  };
  // Only a flag of exactly 1 selects page 0 and becomes 0. Other values, such as 7 or -1, select
  // the page at 16000 (200 rows * 80 bytes) and become 1, so a stray flag is back in the 0/1 cycle
  // after one call.
  for (const Case c : {Case{0, 1, 16000}, Case{1, 0, 0}, Case{7, 1, 16000}, Case{-1, 1, 16000}}) {
    std::int16_t flag = c.flagIn;
    EXPECT_EQ(SelectDrawPage(draw, flag), c.page) << c.flagIn;
    EXPECT_EQ(flag, c.flagOut);
    EXPECT_EQ(draw.drawPageOffset, c.page);
  }
}

TEST_F(CompositorTest, EachSlotShowsTheHomeRectangleOfItsTileAndNothingElseIsTouched) {
  constexpr std::uint8_t kUntouched = 222;
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.index);
    paint([](int x, int y, int page) {
      return page == 2 ? workPattern(x, y) : std::uint8_t{kUntouched};
    });
    const GridLayout& g = gridLayout(c.index);
    TilePermutation perm = identity();
    std::reverse(perm.begin(), perm.begin() + c.pieces);
    // A plain reversal is its own inverse and would hide a copy that mixes up slot and tile. After
    // the swap, grid 1 has slot 0 showing tile 7 but slot 7 showing tile 1, so the direction of
    // the mapping matters.
    std::swap(perm[0], perm[1]);
    CopyTiles(pc.vga, g, display::kPage1, perm);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool inGrid = y >= 10 && y < 190 && x >= c.firstX && x <= c.lastX;
        std::uint8_t expected = kUntouched;
        if (inGrid) {
          // The integer divisions must come before the multiplication, since they pick the row and
          // the column. In grid 1 the pixel (108, 70) gives 60 / 60 * 3 + 104 / 104 = slot 4.
          const int slot = (y - 10) / c.height * c.columns + (x - c.originX) / c.width;
          const PixelPoint home = g.slotOrigin(perm[static_cast<std::size_t>(slot)]);
          const PixelPoint here = g.slotOrigin(slot);
          // The offset within the slot is carried over to the tile's home rectangle in the work
          // page, so a tile copied with a shift fails even when the right tile was chosen.
          expected = workPattern(home.x + x - here.x, home.y + y - here.y);
        }
        ASSERT_EQ(pixel(display::kPage1, x, y), expected) << x << "," << y;
      }
    }
    EXPECT_EQ(pixel(display::kPage0, 100, 100), kUntouched) << "the other page";
    // The low two bits of this register are the VGA write mode. If the latch copy mode stayed set,
    // later drawing would store the latches instead of the written bytes.
    EXPECT_EQ(pc.vga.graphics(platform::Vga::kGraphicsMode) & 3, 0) << "normal writes again";
  }
}

TEST_F(CompositorTest, ATileNumberOffTheGridLeavesItsSlotAlone) {
  paint([](int x, int y, int page) { return page == 2 ? workPattern(x, y) : std::uint8_t{7}; });
  TilePermutation perm = identity();
  // 9 is the first number past the grid's tiles and -3 lies below them, so both ends of the range
  // check are covered.
  perm[1] = 9;  // grid 1 has tiles 0..8
  perm[2] = -3;
  CopyTiles(pc.vga, gridLayout(1), display::kPage0, perm);
  // The x values are 50 pixels into columns 1 and 2, the two slots with stray numbers. Slot 0 is
  // checked as well, to show that the copy goes on for valid tiles.
  EXPECT_EQ(pixel(display::kPage0, 4 + 104 + 50, 40), 7);
  EXPECT_EQ(pixel(display::kPage0, 4 + 208 + 50, 40), 7);
  EXPECT_EQ(pixel(display::kPage0, 50, 40), workPattern(50, 40));
}

// The pixels of a slot's corner marks, from the slot's top-left corner.
bool cornerMarkPixel(int dx, int dy, int w, int h) {
  // Taking the distance to the nearer side lets one rule serve the left and the right corners.
  const int fromRight = w - 1 - dx;
  const int edge = std::min(dx, fromRight);
  // The top marks shrink downwards: 3 pixels at dy = 0, then 2, then 1. The bottom rows mirror
  // this, with 1 pixel at h - 3 and 3 at h - 1.
  if (dy <= 2) return edge <= 2 - dy;
  if (dy >= h - 3) return edge <= dy - (h - 3);
  return false;
}

TEST_F(CompositorTest, CornerMarksInEverySlot) {
  // Grids 1 and 8 are inset, 4 and 11 use the full width, and grid 4 has the odd tile height of
  // 45.
  for (const std::int16_t index : {1, 4, 8, 11}) {
    SCOPED_TRACE(index);
    paint([](int, int, int) { return std::uint8_t{0}; });
    const GridLayout& g = gridLayout(index);
    draw.drawPageOffset = display::kPage1;
    DrawCornerMarks(engine, g);
    const int w = g.tileWidth();
    const int h = g.tileHeight;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        bool expected = false;
        // The bounds are tested before the remainders are taken, because left of or above the grid
        // the differences are negative and % would give negative offsets.
        if (y >= 10 && y < 190 && x >= g.originX && x < g.originX + g.columns * w) {
          expected = cornerMarkPixel((x - g.originX) % w, (y - 10) % h, w, h);
        }
        ASSERT_EQ(inked(display::kPage1, x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST_F(CompositorTest, SelectionFrameIsTwoPixelsWideAroundTheSlot) {
  struct Case {
    std::int16_t grid;
    int slot;
  };
  for (const Case c : {Case{1, 0}, Case{1, 8}, Case{11, 13}, Case{3, 6}}) {
    SCOPED_TRACE(c.grid);
    paint([](int, int, int) { return std::uint8_t{0}; });
    const GridLayout& g = gridLayout(c.grid);
    draw.drawPageOffset = display::kPage0;
    DrawSelectionFrame(engine, g, c.slot);
    const PixelPoint o = g.slotOrigin(c.slot);
    const int w = g.tileWidth();
    const int h = g.tileHeight;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const int dx = x - o.x;
        const int dy = y - o.y;
        const bool inside = dx >= 0 && dx < w && dy >= 0 && dy < h;
        // The frame lies wholly inside the slot and never on a neighbour. Slot 13 of grid 11 is
        // column 5, row 1, so its outer edge runs from (200, 40) to (239, 69).
        const bool edge = dx < 2 || dx >= w - 2 || dy < 2 || dy >= h - 2;
        ASSERT_EQ(inked(display::kPage0, x, y), inside && edge) << x << "," << y;
      }
    }
  }
}

TEST_F(CompositorTest, FirstFrameSetsUpThePointerOverTheGrid) {
  // originFlag is what play.gridOriginX holds, which is not always a pixel position: grid 11
  // starts at x = 0 but stores 1, while the inset grids store 4.
  struct Case {
    std::int16_t grid;
    std::uint8_t originFlag;
    PixelPoint start, lowest, highest;
  };
  for (const Case c :
       {Case{1, 4, {56, 40}, {12, 18}, {308, 182}}, Case{11, 1, {20, 25}, {8, 18}, {312, 182}},
        Case{6, 4, {30, 32}, {12, 18}, {308, 182}}}) {
    SCOPED_TRACE(c.grid);
    newGame();
    TilePermutation perm = identity();
    compose(c.grid, perm);
    EXPECT_EQ(play.gridOriginX, c.originFlag);
    auto at = pc.mouse.read();
    EXPECT_EQ((PixelPoint{at.x, at.y}), c.start) << "the centre of slot 0";
    pc.mouse.moveTo(0, 0);
    at = pc.mouse.read();
    EXPECT_EQ((PixelPoint{at.x, at.y}), c.lowest);
    pc.mouse.moveTo(319, 199);
    at = pc.mouse.read();
    EXPECT_EQ((PixelPoint{at.x, at.y}), c.highest);
    // The pointer now rests at the far corner. If the setup ran on each frame, this call would
    // pull it back to the centre of slot 0.
    compose(c.grid, perm);
    at = pc.mouse.read();
    EXPECT_EQ((PixelPoint{at.x, at.y}), c.highest) << "set up once per game";
  }
}

TEST_F(CompositorTest, ArrowKeysStepOneTileAndStopAtTheBorders) {
  using platform::scan::kDown;
  using platform::scan::kLeft;
  using platform::scan::kRight;
  using platform::scan::kUp;
  struct Case {
    std::int16_t grid;
    PixelPoint from;
    std::uint8_t key;
    PixelPoint to;
  };
  for (const Case c : {
           // The target is the centre of the neighbouring tile, whatever the offset within the old
           // one. From (100, 180) in grid 3 the last row is already reached, so down keeps the
           // tile but still snaps to its centre, (120, 167).
           Case{11, {20, 25}, kRight, {60, 25}},
           Case{11, {300, 25}, kRight, {300, 25}},  // last column
           Case{11, {20, 25}, kLeft, {20, 25}},     // first column
           Case{11, {20, 25}, kUp, {20, 25}},       // first row
           Case{11, {20, 175}, kDown, {20, 175}},   // last row
           Case{11, {20, 25}, kDown, {20, 55}},
           Case{1, {264, 160}, kRight, {264, 160}},
           Case{1, {264, 160}, kUp, {264, 100}},
           Case{3, {33, 40}, kRight, {120, 32}},  // off-centre: snapped into the next tile
           Case{3, {100, 180}, kDown, {120, 167}},
       }) {
    newGame();
    TilePermutation perm = identity();
    compose(c.grid, perm);
    // The position is set only after a first compose, because that call does the once-per-game
    // setup and would move the pointer to slot 0.
    pc.mouse.setPosition(c.from.x, c.from.y);
    pc.keyboard.press(c.key, true);
    pc.keyboard.release(c.key, true);
    compose(c.grid, perm);
    // The scan code is returned in the high byte and the low byte is zero. The key was released
    // before the frame, so it is found although no longer held.
    EXPECT_EQ(command, c.key << 8) << "the key is returned";
    const auto at = pc.mouse.read();
    EXPECT_EQ((PixelPoint{at.x, at.y}), c.to)
        << "grid " << c.grid << " from " << c.from.x << "," << c.from.y << " key " << int{c.key};
  }
}

TEST_F(CompositorTest, PointerSpriteIsDrawnAroundTheHotSpotAndTurnsWhenTheMouseMoves) {
  paintWorkPage();
  newGame();
  TilePermutation perm = identity();
  compose(11, perm);
  // The result is dropped on purpose: the read empties the motion counters, so that the jump to
  // slot 0 during setup does not turn the sprite in the first step.
  pc.mouse.readMotion();
  // A movement shows one frame late: compose draws with the current cursorFrame and then advances
  // it. The step of 5 pixels therefore still draws frame 0 and leaves 1 for the next step.
  // Movement to the left also turns it forwards, and frame 3 wraps to 0.
  struct Step {
    int moveX, moveY;  // pixels
    std::uint8_t frameDrawn, frameAfter;
  };
  // The counters are summed across and down, so a diagonal against itself turns nothing.
  for (const Step s : {Step{0, 0, 0, 0}, Step{5, 0, 0, 1}, Step{0, 3, 1, 2}, Step{0, 0, 2, 2},
                       Step{2, -1, 2, 2}, Step{-4, 0, 2, 3}, Step{1, 0, 3, 0}}) {
    const auto before = pc.mouse.read();
    pc.mouse.moveTo(before.x + s.moveX, before.y + s.moveY);
    const auto at = pc.mouse.read();
    const std::uint16_t page = compose(11, perm);
    const PointerFrame& rows = kPointerFrames[s.frameDrawn];
    for (int r = 0; r < 16; ++r) {
      for (int b = 0; b < 16; ++b) {
        // Bit 15 is the leftmost pixel, so the mask moves right as b grows. The hot spot falls on
        // row 8, bit 8 of the 16 by 16 frame.
        const bool set = (rows[static_cast<std::size_t>(r)] & (0x8000 >> b)) != 0;
        const int x = at.x - 8 + b;
        const int y = at.y - 8 + r;
        // A corner mark may lie under a clear sprite bit, so ink from either source is accepted.
        // The plain x % 40 works because grid 11 starts at x = 0.
        ASSERT_EQ(inked(page, x, y), set || cornerMarkPixel(x % 40, (y - 10) % 30, 40, 30))
            << "frame " << int{s.frameDrawn} << " row " << r << " bit " << b;
      }
    }
    EXPECT_EQ(play.cursorFrame, s.frameAfter);
  }
}

TEST_F(CompositorTest, SpritePixelsOffTheScreenAreDropped) {
  struct Case {
    PixelPoint hotSpot;
    std::uint8_t frame;
  };
  // The first two cases cut the sprite at the top left and the bottom right; the hot spot (318,
  // 198) would cover x 310 to 325 and y 190 to 205. In the third, x runs from -28 to -13, so
  // nothing may be drawn.
  for (const Case c : {Case{{2, 3}, 1}, Case{{318, 198}, 0}, Case{{-20, 100}, 2}}) {
    paint([](int, int, int) { return std::uint8_t{0}; });
    draw.drawPageOffset = display::kPage1;
    DrawPointerSprite(engine, c.hotSpot, c.frame);
    const PointerFrame& rows = kPointerFrames[c.frame];
    // All three pages are searched because unclipped pixels would land elsewhere in memory: row
    // 200 of page 1 is row 0 of the work page, and x = 320 is the start of the next row.
    for (int page = 0; page < 3; ++page) {
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          const int r = y - (c.hotSpot.y - 8);
          const int b = x - (c.hotSpot.x - 8);
          const bool expected = page == 1 && r >= 0 && r < 16 && b >= 0 && b < 16 &&
                                (rows[static_cast<std::size_t>(r)] & (0x8000 >> b)) != 0;
          ASSERT_EQ(inked(static_cast<std::uint16_t>(page * 16000), x, y), expected)
              << "page " << page << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(CompositorTest, TheFrameDrawsItsOverlaysInTheChosenPageOnly) {
  paintWorkPage();
  newGame();
  TilePermutation perm = identity();
  std::swap(perm[3], perm[4]);
  const std::uint16_t page = compose(11, perm);
  EXPECT_EQ(page, display::kPage1);
  EXPECT_EQ(pageFlag, 1);
  EXPECT_TRUE(inked(page, 0, 10)) << "a corner mark";
  EXPECT_TRUE(glyphAt(page, '0', 14, 264, 167)) << "the clock, in grid 11's set";
  // After the swap slot 3 holds tile 4, so the middle of slot 3, x = 140, must show the work page
  // at x = 180.
  EXPECT_EQ(pixel(page, 3 * 40 + 20, 25), workPattern(4 * 40 + 20, 25)) << "tiles 3 and 4";
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(pixel(display::kPage0, x, 100), 0) << "the shown page stays as it was";
  }
  EXPECT_EQ(draw.fontSelector, 11);
  EXPECT_EQ(pc.vga.sequencer(platform::Vga::kMapMask), 0x0F) << "all planes writable again";
  EXPECT_EQ(command, 0);
  compose(11, perm);
  EXPECT_EQ(pageFlag, 0);
}

}  // namespace
}  // namespace wtp1::engine

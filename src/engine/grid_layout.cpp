/*
 * Builds the tables for all puzzle grids at compile time and turns pointer positions into tiles.
 * Each shape gives a GridLayout with the byte offset of every slot, and gridLayout hands out
 * references to these constant tables. SnapToTileCentre serves steps by key and slotUnderPointer
 * serves clicks; they treat tile borders differently, but a snapped centre lies well inside its
 * tile and gives the same slot in both.
 */
#include "engine/grid_layout.hpp"

#include <algorithm>

namespace wtp1::engine {

namespace {

// The largest pointer offset in the grid that SnapToTileCentre keeps.
constexpr int kSnapMaxX = 296;
// 296 and 156 fall in the last column and row of every grid: the last columns begin at 208 to 280,
// the last rows at 120 to 150.
constexpr int kSnapMaxY = 156;

struct GridShape {
  std::uint16_t columns;
  std::uint16_t rows;
  std::uint8_t widthGroups;
  std::uint8_t height;
};

// Rows times height is 180 in every shape, and columns times groups is 80 or 78. A new shape must
// keep to this and to kMaxSlots.
constexpr std::array<GridShape, kGridCount> kShapes = {{
    {3, 3, 26, 60},
    {4, 3, 20, 60},
    {4, 4, 20, 45},
    {5, 4, 16, 45},
    {6, 3, 13, 60},
    {6, 4, 13, 45},
    {6, 5, 13, 36},
    {6, 6, 13, 30},
    {8, 4, 10, 45},
    {8, 5, 10, 36},
    {8, 6, 10, 30},
}};

// Grids narrower than the screen start one group in, so they sit in the middle.
constexpr GridLayout makeLayout(const GridShape& shape) {
  GridLayout g;
  g.tileHeight = shape.height;
  g.tileWidthGroups = shape.widthGroups;
  g.columns = shape.columns;
  g.rows = shape.rows;
  const bool fullWidth = shape.columns * shape.widthGroups == kRowBytes;
  g.originX = fullWidth ? 0 : 4;
  std::size_t i = 0;
  for (int r = 0; r < shape.rows; ++r) {
    for (int c = 0; c < shape.columns; ++c) {
      // Slot 4 of the 3 by 3 grid: (10 + 1 * 60) * 80 + 1 + 26 = 5627.
      g.slotOffsets[i++] = static_cast<std::uint16_t>((kPuzzleTop + r * shape.height) * kRowBytes +
                                                      g.originX / 4 + c * shape.widthGroups);
    }
  }
  // i is now the slot count, at most 48, which the one extra entry has room for.
  g.slotOffsets[i] = 0;
  return g;
}

constexpr std::array<GridLayout, kGridCount> makeLayouts() {
  std::array<GridLayout, kGridCount> layouts{};
  for (std::size_t i = 0; i < kShapes.size(); ++i) layouts[i] = makeLayout(kShapes[i]);
  return layouts;
}

constexpr std::array<GridLayout, kGridCount> kLayouts = makeLayouts();

}  // namespace

const GridLayout& gridLayout(std::int16_t gridIndex) {
  const int index = gridIndex & 0xFF;
  if (index < 1 || index > kGridCount) return kLayouts[0];
  return kLayouts[static_cast<std::size_t>(index - 1)];
}

PixelPoint SnapToTileCentre(const GridLayout& grid, PixelPoint p) {
  const int w = grid.tileWidth();
  const int h = grid.tileHeight;
  const int x = std::clamp(p.x - grid.originX, 0, kSnapMaxX);
  const int y = std::clamp(p.y - kPuzzleTop, 0, kSnapMaxY);
  // Integer division finds the tile: with 45-row tiles y 100 gives 90 / 45 = 2, so the centre is
  // 90 + 22 + 10 = 122.
  return {x / w * w + w / 2 + grid.originX, y / h * h + h / 2 + kPuzzleTop};
}

int slotUnderPointer(const GridLayout& grid, int pointerOriginX, PixelPoint p) {
  const int dx = p.x - pointerOriginX;
  const int dy = p.y - kPuzzleTop;
  // r * H < dy <= (r + 1) * H, likewise for the column.
  const int column = std::clamp((dx - 1) / grid.tileWidth(), 0, grid.columns - 1);
  // With 60-row tiles y 70 gives 59 / 60 = 0, the upper tile, and y 71 gives row 1.
  const int row = std::clamp((dy - 1) / grid.tileHeight, 0, grid.rows - 1);
  return row * grid.columns + column;
}

}  // namespace wtp1::engine

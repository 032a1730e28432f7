#pragma once
// The eleven puzzle grids on screen: tile sizes, slot offsets and the pointer geometry over them.
// A slot offset is the byte offset of the slot's top-left pixel within a page; the same offset
// names the tile's home rectangle in the work page, so home and slot have the same shape.
#include <array>
#include <cstdint>
#include <span>

namespace wtp1::engine {

inline constexpr int kGridCount = 11;
inline constexpr int kMaxSlots = 48;
inline constexpr int kPuzzleTop = 10;  // rows 10..189 hold the puzzle
inline constexpr int kPuzzleHeight = 180;
inline constexpr int kRowBytes = 80;

struct PixelPoint {
  int x = 0;
  int y = 0;

  friend constexpr bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct GridLayout {
  std::uint8_t tileHeight = 0;       // rows
  std::uint8_t tileWidthGroups = 0;  // 4-pixel groups
  // Row-major; the entry after the last slot is 0, which no slot can have (row 10 at least).
  std::array<std::uint16_t, kMaxSlots + 1> slotOffsets{};
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  std::uint8_t originX = 0;  // 0 or 4: the pixel column of the first slot

  int tileWidth() const { return 4 * tileWidthGroups; }
  int slotCount() const { return columns * rows; }
  std::span<const std::uint16_t> slots() const {
    return std::span<const std::uint16_t>(slotOffsets).first(static_cast<std::size_t>(slotCount()));
  }
  PixelPoint slotOrigin(int slot) const {
    return {originX + slot % columns * tileWidth(), kPuzzleTop + slot / columns * tileHeight};
  }
};

// Grids 1..11 by the low byte of the index; any other value gives grid 1, so a stray index
// still draws a sane puzzle.
const GridLayout& gridLayout(std::int16_t gridIndex);

// The centre of the tile that holds (x, y), after clamping to the grid; rows of 45 put the
// centre at 22.
PixelPoint SnapToTileCentre(const GridLayout& grid, PixelPoint p);

// The slot under the pointer. A pointer on a tile's first pixel row or column belongs to the
// tile above or to the left. pointerOriginX is 4 or 0 as the pointer was set up; positions
// outside the grid are taken as its nearest slot.
int slotUnderPointer(const GridLayout& grid, int pointerOriginX, PixelPoint p);

}  // namespace wtp1::engine

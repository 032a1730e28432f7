/*
 * Draws tiles and overlays into planar video memory, where one byte address covers four
 * neighbouring pixels, one per plane. Tiles and the puzzle band are copied from the work page
 * through the VGA latches, four pixels per byte. The overlays then write fgColour through a plane
 * mask at drawPageOffset, which SelectDrawPage must have set before. The mask stays as the last
 * write left it, so each routine sets its own before writing.
 */
#include "engine/compositor_draw.hpp"

#include "display/display.hpp"

namespace wtp1::engine {

namespace {

using platform::Vga;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr std::uint8_t kAllPlanes = 0x0F;
// Graphics register 5 in the low byte, its value in the high byte: 0x41 picks write mode 1, which
// stores the latches, and 0x40 write mode 0.
constexpr std::uint16_t kWriteModeLatches = 0x4105;
constexpr std::uint16_t kWriteModeNormal = 0x4005;
constexpr std::uint8_t kPatternEnd = 0x00;
constexpr std::uint8_t kPatternToBottom = 0x05;
constexpr int kNumberDown = 3;
constexpr int kNumberRight = 2;  // bytes: 8 pixels

void setMapMask(Vga& vga, std::uint8_t mask) {
  vga.outWord(Vga::kSequencerIndexPort, static_cast<std::uint16_t>(mask << 8 | Vga::kMapMask));
}

// Bit 0 of the mask is the leftmost pixel of the group and bit 3 the rightmost, so 0x03 sets the
// left two and 0x0C the right two.
void writeMasked(Vga& vga, int offset, std::uint8_t mask, std::uint8_t colour) {
  setMapMask(vga, mask);
  vga.writeMemory(static_cast<std::uint16_t>(offset), colour);
}

// Offsets and widths count bytes, that is groups of four pixels. Source and destination step by a
// full screen row, so the rectangle keeps its shape.
void copyRect(Vga& vga, int source, int destination, int rows, int groups) {
  for (int row = 0; row < rows; ++row) {
    vga.copyMemory(static_cast<std::uint16_t>(source), static_cast<std::uint16_t>(destination),
                   static_cast<std::size_t>(groups));
    source += kRowBytes;
    destination += kRowBytes;
  }
}

// Each byte moved carries the four pixels of all planes through the latches.
template <typename Body>
void withLatchedCopy(Vga& vga, Body body) {
  setMapMask(vga, kAllPlanes);
  vga.outWord(Vga::kGraphicsIndexPort, kWriteModeLatches);
  body();
  // In write mode 1 the VGA ignores the value the program writes, so the overlays would lose their
  // colour without this return to mode 0.
  vga.outWord(Vga::kGraphicsIndexPort, kWriteModeNormal);
}

int slotBase(const EngineContext& engine, const GridLayout& grid, int slot) {
  return engine.draw.drawPageOffset + grid.slotOffsets[static_cast<std::size_t>(slot)];
}

std::uint8_t digitGlyph(int d) {
  return static_cast<std::uint8_t>('0' + d);
}

}  // namespace

const std::array<PointerFrame, 4> kPointerFrames = {{
    {0x07E0, 0x1818, 0x2004, 0x6006, 0x700E, 0x9819, 0x8C31, 0x8661, 0x83C1, 0x8181, 0x8181, 0x4182,
     0x4182, 0x2184, 0x1998, 0x07E0},
    {0x07E0, 0x1818, 0x3804, 0x4C02, 0x4602, 0x8301, 0x8181, 0x80FF, 0x80FF, 0x8181, 0x8301, 0x4602,
     0x4C02, 0x3804, 0x1818, 0x07E0},
    {0x07E0, 0x1998, 0x2184, 0x4182, 0x4182, 0x8181, 0x8181, 0x83C1, 0x8661, 0x8C31, 0x9819, 0x700E,
     0x6006, 0x2004, 0x1818, 0x07E0},
    {0x07E0, 0x1818, 0x201C, 0x4032, 0x4062, 0x80C1, 0x8181, 0xFF01, 0xFF01, 0x8181, 0x80C1, 0x4062,
     0x4032, 0x201C, 0x1818, 0x07E0},
}};

std::uint16_t SelectDrawPage(text::DrawContext& draw, std::int16_t& pageFlag) {
  if (pageFlag != 1) {
    pageFlag = 1;
    draw.drawPageOffset = display::kPage1;
  } else {
    pageFlag = 0;
    draw.drawPageOffset = display::kPage0;
  }
  return draw.drawPageOffset;
}

void CopyTiles(Vga& vga, const GridLayout& grid, std::uint16_t page,
               std::span<const std::int16_t> tilePerm) {
  const auto slots = grid.slots();
  withLatchedCopy(vga, [&] {
    for (std::size_t i = 0; i < slots.size() && i < tilePerm.size(); ++i) {
      const int tile = tilePerm[i];
      // Keeps the index below within the grid's offsets.
      if (tile < 0 || tile >= grid.slotCount()) continue;
      // With tile 4 in slot 0 of the 3 by 3 grid, the source is work page + 5627 and the
      // destination page + 801.
      copyRect(vga, display::kWorkPage + slots[static_cast<std::size_t>(tile)], page + slots[i],
               grid.tileHeight, grid.tileWidthGroups);
    }
  });
}

void CopyPuzzleBand(Vga& vga, std::uint16_t page) {
  const int band = kPuzzleTop * kRowBytes;
  withLatchedCopy(vga, [&] {
    copyRect(vga, display::kWorkPage + band, page + band, kPuzzleHeight, kRowBytes);
  });
}

// Walks the pattern in pairs, the left mask for the tile's first byte and the right mask for its
// last. The marks shrink from 3 to 1 pixels over the top three rows and grow back over the bottom
// three.
void DrawCornerMarks(EngineContext& engine, const GridLayout& grid) {
  Vga& vga = engine.pc.vga;
  const std::uint8_t colour = engine.draw.fgColour;
  const int lastByte = grid.tileWidthGroups - 1;
  for (int slot = 0; slot < grid.slotCount(); ++slot) {
    const int base = slotBase(engine, grid, slot);
    int row = 0;
    for (std::size_t i = 0; kCornerMarkPattern[i] != kPatternEnd;) {
      // Tested only where a left mask stands, and no left mask in the pattern is 5. It takes one
      // entry, not a pair; for a 45-row tile it moves on to row 42.
      if (kCornerMarkPattern[i] == kPatternToBottom) {
        row = grid.tileHeight - 3;
        ++i;
        continue;
      }
      const int rowBase = base + row * kRowBytes;
      writeMasked(vga, rowBase, kCornerMarkPattern[i], colour);
      writeMasked(vga, rowBase + lastByte, kCornerMarkPattern[i + 1], colour);
      ++row;
      i += 2;
    }
  }
}

void DrawSelectionFrame(EngineContext& engine, const GridLayout& grid, int slot) {
  // The slot can be one remembered in PlayState, so it is checked against this grid before it is
  // used as an index.
  if (slot < 0 || slot >= grid.slotCount()) return;
  Vga& vga = engine.pc.vga;
  const std::uint8_t colour = engine.draw.fgColour;
  const int base = slotBase(engine, grid, slot);
  const int h = grid.tileHeight;
  const int lastByte = grid.tileWidthGroups - 1;
  // The full rows need all planes, and earlier overlays may have left a narrower mask.
  setMapMask(vga, kAllPlanes);
  for (const int row : {0, 1, h - 2, h - 1}) {
    for (int b = 0; b <= lastByte; ++b) {
      vga.writeMemory(static_cast<std::uint16_t>(base + row * kRowBytes + b), colour);
    }
  }
  // The sides fill the rows between the two bars: for a height of 45 the bars take 0, 1, 43 and
  // 44, the sides 2 to 42.
  for (int row = 2; row <= h - 3; ++row) {
    writeMasked(vga, base + row * kRowBytes, 0x03, colour);
    writeMasked(vga, base + row * kRowBytes + lastByte, 0x0C, colour);
  }
}

void DrawTileNumbers(EngineContext& engine, const GridLayout& grid,
                     std::span<const std::int16_t> tilePerm) {
  for (int slot = 0; slot < grid.slotCount() && slot < static_cast<int>(tilePerm.size()); ++slot) {
    const int tile = tilePerm[static_cast<std::size_t>(slot)];
    if (tile < 0 || tile >= grid.slotCount()) continue;
    const int n = tile + 1;
    // Three rows and two bytes make 3 * 80 + 2 = 242 bytes from the slot's corner. Tile 11 is
    // shown as 12, with the 1 at 242 and the 2 at 244.
    auto at = static_cast<std::uint16_t>(slotBase(engine, grid, slot) + kNumberDown * kRowBytes +
                                         kNumberRight);
    if (n >= 10) {
      engine.text.DrawGlyph(digitGlyph(n / 10), at);
      at = static_cast<std::uint16_t>(at + kNumberRight);
    }
    engine.text.DrawGlyph(digitGlyph(n % 10), at);
  }
}

void DrawPointerSprite(EngineContext& engine, PixelPoint hotSpot, std::uint8_t frame) {
  Vga& vga = engine.pc.vga;
  const std::uint8_t colour = engine.draw.fgColour;
  // The mask keeps the index within the four frames whatever number comes in.
  const PointerFrame& rows = kPointerFrames[frame & 3u];
  const int left = hotSpot.x - kPointerSize / 2;
  const int top = hotSpot.y - kPointerSize / 2;
  for (int r = 0; r < kPointerSize; ++r) {
    const int y = top + r;
    if (y < 0 || y >= kScreenHeight) continue;
    const int rowBase = engine.draw.drawPageOffset + y * kRowBytes;
    // The pixels of one byte go out together: one plane mask, one write.
    int pendingByte = -1;
    std::uint8_t pendingMask = 0;
    for (int bit = 0; bit < kPointerSize; ++bit) {
      const int x = left + bit;
      // Pixels off the left edge must go before the division below, as -1 / 4 is 0 in C++ and
      // would put them into the first byte.
      if ((rows[static_cast<std::size_t>(r)] & (0x8000u >> bit)) == 0 || x < 0 ||
          x >= kScreenWidth) {
        continue;
      }
      if (x / 4 != pendingByte) {
        // A new byte begins, so the finished one is written first. Set pixels at x 5, 6 and 7
        // share byte 1 and go out as the single mask 0x0E.
        if (pendingMask != 0) writeMasked(vga, rowBase + pendingByte, pendingMask, colour);
        pendingByte = x / 4;
        pendingMask = 0;
      }
      pendingMask = static_cast<std::uint8_t>(pendingMask | 1u << (x & 3));
    }
    // The last byte of the row has no follower to push it out.
    if (pendingMask != 0) writeMasked(vga, rowBase + pendingByte, pendingMask, colour);
  }
}

}  // namespace wtp1::engine

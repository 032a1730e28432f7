#pragma once
// What the tile compositor and the end picture draw: the latched tile copy, the corner marks,
// the selection frame, the tile numbers and the pointer sprite. Overlays are drawn in fgColour
// with plane-masked byte writes into the page at drawPageOffset.
#include <array>
#include <cstdint>
#include <span>

#include "engine/engine_context.hpp"
#include "engine/grid_layout.hpp"

namespace wtp1::engine {

inline constexpr int kPointerSize = 16;
// Four quarter turns of a ring with three spokes; per row the most significant bit is leftmost.
using PointerFrame = std::array<std::uint16_t, kPointerSize>;
extern const std::array<PointerFrame, 4> kPointerFrames;

// (first byte mask, last byte mask) per row; 5 moves on to row H-3, 0 ends the pattern.
inline constexpr std::array<std::uint8_t, 14> kCornerMarkPattern = {
    0x07, 0x0E, 0x03, 0x0C, 0x01, 0x08, 0x05, 0x01, 0x08, 0x03, 0x0C, 0x07, 0x0E, 0x00};

// Flag not 1: page 1, flag becomes 1; flag 1: page 0, flag becomes 0. Sets drawPageOffset.
std::uint16_t SelectDrawPage(text::DrawContext& draw, std::int16_t& pageFlag);

// Every slot gets the work page's home rectangle of the tile tilePerm names for it. A tile number
// outside the grid leaves its slot as it was.
void CopyTiles(platform::Vga& vga, const GridLayout& grid, std::uint16_t page,
               std::span<const std::int16_t> tilePerm);
// Rows 10..189 of the work page, full width.
void CopyPuzzleBand(platform::Vga& vga, std::uint16_t page);

void DrawCornerMarks(EngineContext& engine, const GridLayout& grid);
// Two rows at top and bottom, two columns at each side.
void DrawSelectionFrame(EngineContext& engine, const GridLayout& grid, int slot);
// The home number (1..48) of the tile in each slot, 8 pixels right and 3 rows down of the slot's
// corner; a single digit stands where a tens digit would.
void DrawTileNumbers(EngineContext& engine, const GridLayout& grid,
                     std::span<const std::int16_t> tilePerm);
// Frame 0..3 with its top-left pixel at hotSpot - (8, 8); pixels off the screen are dropped.
void DrawPointerSprite(EngineContext& engine, PixelPoint hotSpot, std::uint8_t frame);

}  // namespace wtp1::engine

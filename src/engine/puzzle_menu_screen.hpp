#pragma once
// What the puzzle menu draws and where: frames, texts, the half-size picture and the drum.
// Everything goes straight into page 0, the page on screen while the menu runs.
#include <cstdint>
#include <span>

#include "engine/engine_context.hpp"

namespace wtp1::engine::menu_screen {

inline constexpr int kTextX = 192;  // menu texts start here

// The drum band of pages 1 and 2: three items of 20 rows that turn by 2 rows a step.
inline constexpr int kBandX = 208;
inline constexpr int kBandTop = 84;
inline constexpr int kBandRows = 60;
inline constexpr int kBandGroups = 24;

// The half-size picture window.
inline constexpr int kPictureX = 12;
inline constexpr int kPictureY = 50;
inline constexpr int kPictureWidth = 160;
inline constexpr int kPictureHeight = 100;

// Page 3 item i has its text at kItemTextY + 20 (i - 1) and its box 2 rows higher.
inline constexpr int kItemTextY = 22;
inline constexpr int kItemSpacing = 20;
inline constexpr int kItemBoxX = 188;
inline constexpr int kCountX = 88;  // the count after "enthält"
inline constexpr int kCountY = 162;

constexpr int itemTextY(int item) {
  return kItemTextY + kItemSpacing * (item - 1);
}

// Coming from page 1 only the item column is cleared and the picture window stays.
void ClearForPage(platform::Vga& vga, bool keepPictureWindow);
void DrawFrames(text::TextRenderer& text, std::uint8_t page);
// Heading, animation name and menu text of the page.
void DrawPageTexts(EngineContext& engine, std::uint8_t page);
// Frame pixel (2X, 2Y) of the work page to (12 + X, 50 + Y), one source plane at a time.
void CopyHalfSizePicture(platform::Vga& vga);

enum class DrumTurn : std::uint8_t { forward, back };
// Forward turns the band up by 2 rows, the top rows coming round at the bottom; back the
// other way.
void TurnDrum(platform::Vga& vga, DrumTurn turn);

// In fgColour; items outside 1..8 draw nothing.
void DrawItemBox(text::TextRenderer& text, int item);
// One glyph per byte, 8 pixels apart, in the colours of the draw context.
void DrawBytes(text::TextRenderer& text, std::span<const std::uint8_t> bytes, int x, int y);

}  // namespace wtp1::engine::menu_screen

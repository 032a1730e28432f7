#pragma once
// The puzzle menu's state; it survives menu visits and games.
#include <cstdint>

namespace wtp1::engine {

struct MenuState {
  std::uint8_t menuPage = 0;       // 0 none yet, 1 preview, 2 in-game, 3 set-up
  std::uint8_t puzzleVariant = 0;  // 0 variant A (any two tiles), 1 variant B (neighbours only)
  std::uint8_t menuPosition = 15;  // pages 1 and 2: drum position 1..30; page 3: 1..72
  std::uint8_t settingsItem = 4;   // page 3: the framed item 1..8
  std::uint8_t pieceCount = 16;
  std::uint8_t previousPieceCount = 18;  // highlighted before the last change, unmarked on redraw
};

}  // namespace wtp1::engine

#pragma once
// The puzzle menu's state; it survives menu visits and games.
#include <cstdint>

namespace wtp1::engine {

struct MenuState {
  std::uint8_t menuPage = 0;  // 0 none yet, 1 preview, 2 in-game, 3 set-up
  std::uint8_t puzzleVariant = 0;  // 0 variant A (any two tiles), 1 variant B (neighbours only)
};

}  // namespace wtp1::engine

#pragma once
#include <cstdint>

#include "engine/menu_state.hpp"
#include "engine/play_state.hpp"

namespace wtp1::engine {

// What the FLI player's command byte does to the engine's state each frame, before the player
// acts on it: the byte becomes the play mode, a start leaves the menu, a new game resets play.
inline void TakePlayCommand(PlayState& state, MenuState& menu, std::uint8_t command) {
  state.playMode = command;
  if (command == play::kStart) menu.menuPage = 0;
  if (command == play::kNewGame) resetForNewGame(state);
}

}  // namespace wtp1::engine

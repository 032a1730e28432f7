#pragma once
#include "flow/game.hpp"

namespace wtp1::game {

// Empties the type-ahead buffer and returns once the keyboard's last code is a key release.
void WaitKeysReleased(Game& game);

}  // namespace wtp1::game

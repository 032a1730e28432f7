#pragma once
#include "flow/game.hpp"

namespace wtp1::game {

// The opening sequence, the title screen and the first search for an animation folder.
void StartUp(Game& game);

}  // namespace wtp1::game

#pragma once
#include "flow/game.hpp"

namespace wtp1::game {

// The selection screen's menu line with the item of menuItem highlighted; then WaitKeysReleased.
void DrawMenuLine(Game& game);

}  // namespace wtp1::game

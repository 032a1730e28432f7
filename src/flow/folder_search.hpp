#pragma once
#include "flow/game.hpp"

namespace wtp1::game {

// Walks the drives from Z: downward, depth first and post-order, to the next folder that holds
// the executable (menuItem 1) or animations (any other kind; 4 shows its progress). The walk's
// position lives in the game state, so each call goes on from where the last one stopped.
void FolderSearch(Game& game);

}  // namespace wtp1::game

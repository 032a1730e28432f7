#pragma once
#include "flow/game.hpp"

namespace wtp1::hiscore {

// Writes the hiscore files. When they cannot be written, a dialog asks to try again: N (or n)
// is TryAgain, any other key GoOn.
game::SaveAnswer SaveHiscores(game::Game& game);

}  // namespace wtp1::hiscore

#pragma once
#include "flow/game.hpp"

namespace wtp1::hiscore {

// A solved game: the name entry, the new time in its list, and the list with the result.
void EvaluateResult(game::Game& game);

}  // namespace wtp1::hiscore

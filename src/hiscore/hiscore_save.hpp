#pragma once
#include "flow/game.hpp"

namespace wtp1::hiscore {

// Writes the hiscore files. When they cannot be written, a dialog asks to try again: the key
// pressed is left in textString in upper case ("N" retries); on success textString is empty.
void SaveHiscores(game::Game& game);

}  // namespace wtp1::hiscore

#pragma once
// The one normal way out of the program.
#include <cstdint>

#include "flow/game.hpp"

namespace wtp1::game {

[[noreturn]] void QuitProgram(Game& game, std::int16_t animationOpen);

}  // namespace wtp1::game

#pragma once
#include <cstdint>
#include <string>

#include "flow/game.hpp"

namespace wtp1::game {

// A full-screen picture of the game folder into page 0 (flag 1: all its colours at once).
void LoadPicture(Game& game, std::int16_t paletteFlag, const std::string& name);

}  // namespace wtp1::game

#pragma once
// The services of the game flow that every screen calls.
#include <cstdint>
#include <string>

#include "flow/game.hpp"
#include "sound/sound_effects.hpp"

namespace wtp1::game {

// number: one of sound::effect.
void PlaySoundEffect(Game& game, std::int16_t number);
// A full-screen picture of the game folder into page 0 (flag 1: all its colours at once).
void LoadPicture(Game& game, std::int16_t paletteFlag, const std::string& name);
[[noreturn]] void QuitProgram(Game& game, std::int16_t animationOpen);

}  // namespace wtp1::game

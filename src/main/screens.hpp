#pragma once
// The screens and services of the game flow that the other screens call.
#include <cstdint>

#include "main/game.hpp"
#include "sound/sound_effects.hpp"

namespace wtp1::game {

void StartUp(Game& game);
void EvaluateResult(Game& game);
// number: one of sound::effect.
void PlaySoundEffect(Game& game, std::int16_t number);
// A full-screen picture of the game folder into page 0 (flag 1: all its colours at once).
void LoadPicture(Game& game, std::int16_t paletteFlag, const std::string& name);
[[noreturn]] void QuitProgram(Game& game, std::int16_t animationOpen);

}  // namespace wtp1::game

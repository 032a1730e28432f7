#pragma once
#include <cstdint>

#include "flow/game.hpp"
#include "sound/sound_effects.hpp"

namespace wtp1::game {

// number: one of sound::effect.
void PlaySoundEffect(Game& game, std::int16_t number);

}  // namespace wtp1::game

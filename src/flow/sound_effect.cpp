/*
 * Plays an effect with the game's one sound card, buffer, port and last-sound state.
 */
#include "flow/sound_effect.hpp"

namespace wtp1::game {

void PlaySoundEffect(Game& game, std::int16_t number) {
  sound::PlaySoundEffect(game.pc, game.soundBlaster, game.soundBuffer, number, game.state.soundPort,
                         game.state.lastSound);
}

}  // namespace wtp1::game

/*
 * Loads pictures by way of the game's shared work buffer, overwriting what that held.
 */
#include "flow/pictures.hpp"

#include "media/bmp_loader.hpp"

namespace wtp1::game {

void LoadPicture(Game& game, std::int16_t paletteFlag, const std::string& name) {
  media::LoadBmpPicture(game.pc, game.display, paletteFlag, 0, name + '\0', game.state.workBuffer);
}

}  // namespace wtp1::game

/*
 * Forwards what the engine's help pages ask for to the game's free functions. HighlightHelpItem
 * and RestoreMenuItem form a pair: one field holds the remembered item, so a second highlight
 * before the restore would overwrite it.
 */
#include "flow/help_flow.hpp"

#include "flow/exit.hpp"
#include "flow/key_release.hpp"
#include "flow/menu_line.hpp"
#include "flow/pictures.hpp"
#include "flow/sound_effect.hpp"

namespace wtp1::game {

void GameHelpFlow::HighlightHelpItem() {
  rememberedItem_ = game_.state.menuItem;
  game_.state.menuItem = menu::Help;
  DrawMenuLine(game_);
}

void GameHelpFlow::RestoreMenuItem() {
  game_.state.menuItem = rememberedItem_;
}

void GameHelpFlow::LoadPicture(std::int16_t paletteFlag, const std::string& name) {
  // Qualified, because the member of the same name hides the free function here.
  game::LoadPicture(game_, paletteFlag, name);
}

void GameHelpFlow::WaitKeysReleased() {
  game::WaitKeysReleased(game_);
}

void GameHelpFlow::PlaySoundEffect(std::int16_t number) {
  game::PlaySoundEffect(game_, number);
}

void GameHelpFlow::QuitProgram() {
  game::QuitProgram(game_, 0);
}

}  // namespace wtp1::game

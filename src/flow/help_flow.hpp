#pragma once
// The help pages' view of the game: the selection screen's menu line, its pictures, sounds and
// exit.
#include "engine/help_pages.hpp"
#include "flow/game.hpp"

namespace wtp1::game {

class GameHelpFlow final : public engine::HelpFlow {
 public:
  explicit GameHelpFlow(Game& game) : game_(game) {}

  void HighlightHelpItem() override;
  void RestoreMenuItem() override;
  void LoadPicture(std::int16_t paletteFlag, const std::string& name) override;
  void WaitKeysReleased() override;
  void PlaySoundEffect(std::int16_t number) override;
  [[noreturn]] void QuitProgram() override;

 private:
  Game& game_;
  std::int16_t rememberedItem_ = 0;
};

}  // namespace wtp1::game

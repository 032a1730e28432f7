/*
 * Saves the hiscores and turns the outcome into an answer for the exit. A failure goes to the log
 * first; then the dialog is shown, unless the window has closed. The dialog asks just once:
 * repeating the save after TryAgain is up to the caller.
 */
#include "hiscore/hiscore_save.hpp"

#include <cctype>
#include <cstdio>

#include "flow/pictures.hpp"
#include "flow/print.hpp"
#include "flow/sound_effect.hpp"

namespace wtp1::hiscore {

namespace {

game::SaveAnswer askAfterAFailedSave(game::Game& game) {
  game::GameState& s = game.state;
  game.display.ScreenTransition(2);
  game::LoadPicture(game, 1, "tobel.bmp");
  s.textFont = 1;
  game::Print(game, 16, 22, 249, "Wimmo");
  game::Print(game, 16, 40, 249, "Tolvaris");
  game::Print(game, 16, 58, 249, "Puzzle");
  const text::Catalog& catalog = game.catalog;
  game::PrintOn(game, 8, 136, 249, 247, catalog.text(" Das eingestellte Laufwerk ist NICHT "));
  game::PrintOn(game, 8, 152, 249, 247, catalog.text(" zum Speichern der Hitliste bereit!  "));
  game::PrintOn(game, 8, 168, 249, 247, catalog.text("   (N)euversuch  /  andere Taste     "));
  // Three text rows, 16 apart from 136, end at 184, where the lower edge runs.
  game::HorizontalLine(game, 255, 7, 304, 135);  // the raised frame: lit above and left
  game::VerticalLine(game, 255, 7, 136, 184);
  game::HorizontalLine(game, 240, 8, 304, 184);
  game::VerticalLine(game, 240, 304, 136, 184);
  game::PlaySoundEffect(game, sound::effect::kFeder);
  const auto key = game.pc.keyboard.readKey();
  // A key without a character, such as an arrow, also counts as going on.
  return std::toupper(key.character) == 'N' ? game::SaveAnswer::TryAgain : game::SaveAnswer::GoOn;
}

}  // namespace

game::SaveAnswer SaveHiscores(game::Game& game) {
  const SaveOutcome outcome = SaveHiscoreFiles(game.pc.dos, game.hiscores, game.hiscoreFiles);
  // Also the way out when no table was ever loaded: nothing is written then, and no dialog
  // appears.
  if (outcome) return game::SaveAnswer::Saved;
  // The dialog keeps the game's words; what exactly is wrong goes to the log.
  std::fprintf(stderr, "wtp1: the hiscores were not saved: %s\n", outcome.problem.c_str());
  if (game.closing) return game::SaveAnswer::GoOn;  // the window is gone: nobody can answer
  return askAfterAFailedSave(game);
}

}  // namespace wtp1::hiscore

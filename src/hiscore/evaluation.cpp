#include "hiscore/evaluation.hpp"

#include <algorithm>

#include "hiscore/hiscore_screen.hpp"
#include "hiscore_table/hiscore_file.hpp"

namespace wtp1::hiscore {

namespace {

// Where a result stands in its block, 0 when it is not there.
std::int16_t placeOf(const HiscoreTable& table, std::int16_t base, const HiscoreEntry& result) {
  for (int p = base + 1; p <= base + 8; ++p) {
    if (table[static_cast<std::size_t>(p)] == result) return static_cast<std::int16_t>(p);
  }
  return 0;
}

}  // namespace

void EvaluateResult(game::Game& game) {
  game::GameState& s = game.state;
  game.display.ShowPage(0);
  // A time of 0 would read as an empty place and upset the order of the list: the first
  // second counts as begun.
  s.gameSeconds =
      static_cast<std::int16_t>(std::max(1, game.play.clockMinutes * 60 + game.play.clockSeconds));
  const std::int16_t variant = game.menu.puzzleVariant;
  s.hiscoreBase = hiscoreBase(variant, s.gridIndex);
  ShowHiscores(game, kModeNamePrompt);
  const std::string name = EnterPlayerName(game);
  game.hiscores[0] = {name, s.gameSeconds};
  s.hiscoreNewPlace = takePlace(game.hiscores, game.hiscoreFiles, s.hiscoreBase, game.hiscores[0]);
  // Saved at once, not only on the way out, which a closed tab or a killed program never takes;
  // a failure says nothing here: the save on the way out asks. What another game saved meanwhile
  // joins the list, and may move the new place.
  if (s.hiscoreNewPlace != 0 && SaveHiscoreFiles(game.pc.dos, game.hiscores, game.hiscoreFiles)) {
    s.hiscoreNewPlace = placeOf(game.hiscores, s.hiscoreBase, game.hiscores[0]);
  }
  ShowHiscores(game, kModeResult);
  game.display.ScreenTransition(2);
}

}  // namespace wtp1::hiscore

#include "hiscore/evaluation.hpp"

#include <algorithm>

#include "hiscore/hiscore_screen.hpp"

namespace wtp1::hiscore {

namespace {

// The place of a new time in its block: the first empty place or the first time not smaller.
std::int16_t findPlace(const HiscoreTable& table, std::int16_t base, std::int16_t seconds) {
  for (int p = base + 1; p <= base + 8; ++p) {
    const auto& e = table[static_cast<std::size_t>(p)];
    if (e.seconds == 0 || seconds <= e.seconds) return static_cast<std::int16_t>(p);
  }
  return 0;
}

void insert(HiscoreTable& table, std::int16_t base, std::int16_t place,
            const HiscoreEntry& result) {
  for (int i = base + 8; i > place; --i) {
    table[static_cast<std::size_t>(i)] = table[static_cast<std::size_t>(i - 1)];
  }
  table[static_cast<std::size_t>(place)] = result;
}

// Orders the occupied places by time, exchanging only where an earlier time is greater.
void sortBlock(HiscoreTable& table, std::int16_t base) {
  const auto first = table.begin() + base + 1;
  const auto occupied =
      std::count_if(first, first + 8, [](const auto& e) { return e.seconds > 0; });
  std::stable_sort(first, first + occupied,
                   [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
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
  s.hiscoreNewPlace = findPlace(game.hiscores, s.hiscoreBase, s.gameSeconds);
  if (s.hiscoreNewPlace != 0)
    insert(game.hiscores, s.hiscoreBase, s.hiscoreNewPlace, game.hiscores[0]);
  sortBlock(game.hiscores, s.hiscoreBase);
  ShowHiscores(game, kModeResult);
  game.display.ScreenTransition(2);
}

}  // namespace wtp1::hiscore

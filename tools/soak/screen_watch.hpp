#pragma once
// Which screen the game shows, told from its state after every step, and what happened on the
// way: screens entered, games started and ended.
#include <array>
#include <cstdint>
#include <string_view>

#include "flow/game.hpp"
#include "hiscore_table/hiscore_file.hpp"
#include "platform/time.hpp"

namespace wtp1::soak {

enum class Screen : std::uint8_t {
  opening,
  title,
  selection,
  help,
  search,
  preview,
  setUp,
  play,
  gameMenu,
  solution,
  nameEntry,
  hiscores,
  goodbye,
  saveDialog,  // the hiscores could not be saved: retry or not
  textScreen,  // the error screen, or the text mode left behind at the end
};
inline constexpr std::size_t kScreenCount = 15;

std::string_view screenName(Screen screen);

struct GameCounts {
  std::int64_t started = 0;
  std::int64_t startedVariantB = 0;
  std::int64_t solved = 0;
  std::int64_t solvedVariantB = 0;
  std::int64_t timeOver = 0;
  std::int64_t evaluations = 0;
  std::int64_t putDowns = 0;  // variant B: a carried tile let go in play
};

class ScreenWatch {
 public:
  // Looks at the game after a step. Throws SoakFault when the latest result changes anywhere
  // but at the end of a name entry.
  Screen observe(const game::Game& game, platform::PitTime now);

  Screen current() const { return current_; }
  bool justEntered() const { return entered_; }
  platform::PitTime enteredAt() const { return enteredAt_; }
  // A new game has begun since the player last asked.
  bool takeNewGame();
  // The key that leaves the hiscore list was pressed.
  void leaveHiscores() { evaluating_ = false; }

  const std::array<std::int64_t, kScreenCount>& visits() const { return visits_; }
  const GameCounts& games() const { return games_; }

 private:
  Screen classify(const game::Game& game, platform::PitTime now);
  void countPutDown(const game::Game& game, Screen screen);
  Screen withAnimation(const game::Game& game, platform::PitTime now);
  Screen withoutAnimation(const game::Game& game);

  Screen current_ = Screen::textScreen;
  bool seenAny_ = false;
  bool entered_ = false;
  platform::PitTime enteredAt_ = 0;
  std::array<std::int64_t, kScreenCount> visits_{};
  GameCounts games_;

  bool titleSeen_ = false;
  bool animationBefore_ = false;
  bool startChosen_ = false;
  bool gameRunning_ = false;
  bool solutionShown_ = false;
  std::int16_t pageFlag_ = 0;
  platform::PitTime pageFlipped_ = 0;
  bool newGame_ = false;
  bool evaluating_ = false;
  bool carrying_ = false;
  hiscore::HiscoreEntry latestBefore_;
  hiscore::HiscoreEntry latestSeen_;
};

}  // namespace wtp1::soak

#pragma once
// A player who presses keys and moves and clicks the mouse at random, weighted by the screen so
// that every screen comes round often, and who now and then solves a game for real.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "flow/game.hpp"
#include "host/script.hpp"
#include "soak/input_queue.hpp"
#include "soak/screen_watch.hpp"
#include "soak/solver.hpp"

namespace wtp1::soak {

// The player's put-downs by one way: all it tried, framed tile or not, and those that let a
// carried tile go.
struct PutDownWay {
  std::int64_t tried = 0;
  std::int64_t letGo = 0;
};
struct PutDownTally {
  PutDownWay backspace;
  PutDownWay rightButton;
};

class RandomPlayer {
 public:
  // The save folder is where the player clears the way when the save dialog asks. With a
  // variant (0 A, 1 B) every game is set up in it.
  RandomPlayer(std::uint64_t seed, std::filesystem::path saveFolder,
               std::optional<int> variant = std::nullopt);

  // A program start: from `leaveAt` on the player looks for the way out.
  void newRun(platform::PitTime leaveAt);
  // Queues the next inputs; called whenever the queue has run dry.
  void act(const game::Game& game, ScreenWatch& watch, platform::PitTime now, InputQueue& queue);

  // How the player last left the program, for the summary.
  const std::string& exitTaken() const { return exitTaken_; }
  const PutDownTally& putDowns() const { return putDowns_; }
  std::mt19937_64& random() { return rng_; }

 private:
  enum class PlayMode { solve, wander, idle };
  // The solver's next input: a click on a slot, or putting the carried tile down.
  struct SolvingStep {
    bool putDown = false;
    int slot = 0;
  };

  bool chance(double p);
  int between(int low, int high);
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
  }
  void pause(InputQueue& queue, int low, int high);
  void leave(InputQueue& queue, const std::string& how, const host::KeyStroke& key);
  void closeWindow(InputQueue& queue);

  void opening(InputQueue& queue);
  void title(InputQueue& queue);
  void selection(const game::Game& game, InputQueue& queue);
  void help(InputQueue& queue);
  void drum(const game::Game& game, InputQueue& queue, std::int16_t target);
  void setUp(const game::Game& game, InputQueue& queue);
  void play(const game::Game& game, ScreenWatch& watch, platform::PitTime now, InputQueue& queue);
  void solution(InputQueue& queue);
  void nameEntry(InputQueue& queue);
  void hiscores(ScreenWatch& watch, InputQueue& queue);
  void saveDialog(InputQueue& queue);

  void newScreenIntent(Screen screen);
  void newGameIntent(platform::PitTime now);
  bool distract(const game::Game& game, InputQueue& queue);
  void clickSlot(const game::Game& game, InputQueue& queue, int slot);
  void putDown(const game::Game& game, InputQueue& queue);
  void notePutDown(const game::Game& game);
  SolvingStep solvingStep(const game::Game& game);
  SolvingStep carryingStep(GridShape grid, const std::vector<int>& board, int framed, bool moved);
  int carryingClick(GridShape grid, const std::vector<int>& board, int framed);

  std::mt19937_64 rng_;
  std::filesystem::path saveFolder_;
  std::optional<int> onlyVariant_;
  PutDownTally putDowns_;
  // The way of the last put-down (Backspace or not), when a tile was carried then.
  std::optional<bool> carriedAtPutDown_;
  platform::PitTime leaveAt_ = 0;
  std::string exitTaken_;
  platform::PitTime intentFor_ = -1;
  bool leaving_ = false;
  bool hasty_ = false;  // this program start, the player hardly waits between inputs

  // Intents for the screen on show.
  bool escapeTheOpening_ = false;
  std::int16_t drumTarget_ = 0;
  int wantedVariant_ = 0;
  int wantedPieces_ = 9;
  bool backToSelection_ = false;

  // The game in play.
  PlayMode playMode_ = PlayMode::solve;
  platform::PitTime wanderUntil_ = 0;
  bool abandon_ = false;
  std::vector<int> carryPlan_;
  std::vector<int> planBoard_;  // the board the next planned move starts from
  int planCarried_ = -1;
};

}  // namespace wtp1::soak

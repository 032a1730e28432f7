#pragma once
// The front end of one program start: the random player's inputs, the watch over screens and
// save folder, and the limits whose breach is a fault.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "flow/game.hpp"
#include "platform/audio.hpp"
#include "platform/machine.hpp"
#include "soak/input_queue.hpp"
#include "soak/random_player.hpp"
#include "soak/save_folder_guard.hpp"
#include "soak/screen_watch.hpp"
#include "soak/soak.hpp"

namespace wtp1::soak {

class SoakHost final : public platform::HostHooks {
 public:
  // At closeAt the window closes, whatever the player is doing. The progress is kept up to date
  // at every step, for the messages and for a watchdog that notices when time stops.
  SoakHost(platform::Pc& pc, platform::VirtualAudioOutput& audio, RandomPlayer& player,
           SaveFolderGuard& guard, platform::PitTime closeAt, SoakProgress& progress,
           std::ostream* log);

  void watchGame(const game::Game& game) { game_ = &game; }
  void service(platform::PitTime now) override;
  platform::PitTime nextDeadline(platform::PitTime now) const override;

  const ScreenWatch& watch() const { return watch_; }
  // The soak's time ran out and closed the window.
  bool closedForTheEnd() const { return closedForTheEnd_; }
  // What the text screen showed when it came up (the error screen's lines).
  const std::vector<std::string>& textScreen() const { return textScreen_; }

 private:
  void entered(Screen screen, platform::PitTime now);
  void checkDwell(platform::PitTime now) const;
  void checkGame() const;
  [[noreturn]] void close(platform::PitTime now);

  platform::Pc& pc_;
  platform::VirtualAudioOutput& audio_;
  RandomPlayer& player_;
  SaveFolderGuard& guard_;
  platform::PitTime closeAt_;
  SoakProgress& progress_;
  platform::PitTime soakTimeAtStart_;
  std::ostream* log_;
  const game::Game* game_ = nullptr;
  ScreenWatch watch_;
  InputQueue queue_;
  std::optional<platform::PitTime> closedAt_;
  std::vector<std::string> textScreen_;
  bool closedForTheEnd_ = false;
  int hostFilesAtStart_;
};

// mm:ss.t of virtual time.
std::string clockText(platform::PitTime t);

}  // namespace wtp1::soak

#pragma once
// Plays a parsed script against the stand-in PC on the virtual time line.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "host/script.hpp"
#include "platform/pc.hpp"
#include "platform/time.hpp"

namespace wtp1::host {

// A key with its modifiers: the modifiers go down first and up last.
void pressStroke(platform::Pc& pc, const KeyStroke& key);
void releaseStroke(platform::Pc& pc, const KeyStroke& key);

class ScriptPlayer {
 public:
  using SnapHandler = std::function<void(const std::string& name)>;

  ScriptPlayer(const std::vector<ScriptCommand>& commands, SnapHandler snap);

  // Runs every action due at `now`. Returns true once the script asks to close the window
  // (a quit line, or its end).
  bool runDue(platform::PitTime now, platform::Pc& pc);
  platform::PitTime nextDeadline() const;
  bool finished() const { return next_ >= actions_.size(); }

 private:
  struct Action {
    platform::PitTime at;
    std::function<void(platform::Pc&)> run;
    bool closes = false;
  };
  void schedule(platform::PitTime at, std::function<void(platform::Pc&)> run);
  void scheduleStroke(platform::PitTime& cursor, const KeyStroke& key);
  void scheduleCharacter(platform::PitTime& cursor, std::uint8_t cp437);
  void add(const ScriptCommand& cmd, platform::PitTime& cursor);

  std::vector<Action> actions_;
  std::size_t next_ = 0;
  SnapHandler snap_;
};

}  // namespace wtp1::host

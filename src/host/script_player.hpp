#pragma once
// Plays a parsed script against the stand-in PC on the virtual time line.
#include <functional>
#include <string>
#include <vector>

#include "host/input_timeline.hpp"
#include "host/script.hpp"
#include "platform/pc.hpp"
#include "platform/time.hpp"

namespace wtp1::host {

class ScriptPlayer {
 public:
  using SnapHandler = std::function<void(const std::string& name)>;

  ScriptPlayer(const std::vector<ScriptCommand>& commands, SnapHandler snap);

  // Runs every action due at `now`. Returns true once the script asks to close the window
  // (a quit line, or its end).
  bool runDue(platform::PitTime now, platform::Pc& pc) { return timeline_.runDue(now, pc); }
  platform::PitTime nextDeadline() const { return timeline_.nextDeadline(); }
  bool finished() const { return timeline_.empty(); }

 private:
  void add(const ScriptCommand& cmd);

  InputTimeline timeline_;
  SnapHandler snap_;
};

}  // namespace wtp1::host

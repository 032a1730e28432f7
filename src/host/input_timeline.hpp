#pragma once
// Input for the stand-in PC on the virtual time line: keys, characters, mouse motion and
// buttons, and the closing of the window, each due at its moment. The script player and the
// soak's random player both queue their input here.
#include <cstdint>
#include <deque>
#include <functional>

#include "host/script.hpp"
#include "platform/pc.hpp"
#include "platform/time.hpp"

namespace wtp1::host {

// A key with its modifiers: the modifiers go down first and up last.
void pressStroke(platform::Pc& pc, const KeyStroke& key);
void releaseStroke(platform::Pc& pc, const KeyStroke& key);

class InputTimeline {
 public:
  using Action = std::function<void(platform::Pc&)>;

  // New input follows the last one queued, or starts at `now` when nothing is left.
  void startAt(platform::PitTime now);
  // Moves on the moment at which the next input is due.
  void wait(std::int64_t ticks);
  void call(Action action);
  // Pressed for one tick, then released.
  void key(const KeyStroke& key);
  // A character of code page 437 on its key of the US layout, or as text input without one;
  // one tick.
  void character(std::uint8_t cp437);
  void mouseTo(int x, int y);
  void mouseBy(int dxMickeys, int dyMickeys);
  void button(int button, bool down);
  // Pressed for one tick, then released.
  void click(int button);
  void closeWindow();

  // Runs the input due; true once the window is to be closed.
  bool runDue(platform::PitTime now, platform::Pc& pc);
  platform::PitTime nextDeadline() const;
  bool empty() const { return events_.empty(); }

 private:
  struct Event {
    platform::PitTime at;
    Action action;
    bool closes = false;
  };

  std::deque<Event> events_;
  platform::PitTime cursor_ = 0;
};

}  // namespace wtp1::host

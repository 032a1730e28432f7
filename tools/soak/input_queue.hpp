#pragma once
// The player's inputs on the virtual time line: keys, characters, mouse motion and buttons, each
// due at its moment, and the closing of the window.
#include <cstdint>
#include <deque>
#include <functional>

#include "host/script.hpp"
#include "platform/pc.hpp"
#include "platform/time.hpp"

namespace wtp1::soak {

class InputQueue {
 public:
  using Input = std::function<void(platform::Pc&)>;

  // New inputs follow the last one queued, or start at `now` when nothing is left.
  void startAt(platform::PitTime now);
  void waitTicks(std::int64_t ticks);
  // Pressed for one tick, then released.
  void key(const host::KeyStroke& key);
  // Held down for a while, repeating every tick as a keyboard's typematic does.
  void hold(const host::KeyStroke& key, int ticks);
  // A character of code page 437 on its key of the US layout, or as text input without one.
  void character(std::uint8_t cp437);
  void mouseTo(int x, int y);
  void mouseBy(int dxMickeys, int dyMickeys);
  void click(int button);
  void call(Input input);
  void closeWindow();

  // Runs the inputs due; true once the window is to be closed.
  bool runDue(platform::PitTime now, platform::Pc& pc);
  platform::PitTime nextDeadline() const;
  bool empty() const { return events_.empty(); }

 private:
  struct Event {
    platform::PitTime at;
    Input input;
    bool closes = false;
  };
  void add(Input input) { events_.push_back({cursor_, std::move(input)}); }

  std::deque<Event> events_;
  platform::PitTime cursor_ = 0;
};

}  // namespace wtp1::soak

#pragma once
// The random player's inputs on the virtual time line, with the two things only it needs: a wait
// that keeps the queue busy until it is over, and a key held with the keyboard's repeat.
#include <cstdint>

#include "host/input_timeline.hpp"

namespace wtp1::soak {

class InputQueue : public host::InputTimeline {
 public:
  // The queue is not empty before the wait is over, so the player does not act meanwhile.
  void waitTicks(std::int64_t ticks);
  // Held down for a while, repeating every tick as a keyboard's typematic does.
  void hold(const host::KeyStroke& key, int ticks);
};

}  // namespace wtp1::soak

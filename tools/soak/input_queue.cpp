/*
 * Builds waits and held keys from the base class's wait and call.
 */
#include "soak/input_queue.hpp"

namespace wtp1::soak {

using platform::Pc;

void InputQueue::waitTicks(std::int64_t ticks) {
  wait(ticks);
  call([](Pc&) {});
}

void InputQueue::hold(const host::KeyStroke& key, int ticks) {
  call([key](Pc& pc) { host::pressStroke(pc, key); });
  // ticks = 3 gives a press at 0, repeats at 1 and 2 and the release at 3.
  for (int i = 1; i < ticks; ++i) {
    wait(1);
    call([key](Pc& pc) { pc.keyboard.press(key.scanCode, key.extended); });
  }
  wait(1);
  call([key](Pc& pc) { host::releaseStroke(pc, key); });
}

}  // namespace wtp1::soak

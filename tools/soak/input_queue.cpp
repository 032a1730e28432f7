#include "soak/input_queue.hpp"

#include <algorithm>

#include "host/script_player.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::soak {

using platform::kPitPerTick;
using platform::Pc;
using platform::PitTime;

void InputQueue::startAt(PitTime now) {
  if (events_.empty()) cursor_ = std::max(cursor_, now);
}

void InputQueue::waitTicks(std::int64_t ticks) {
  cursor_ += ticks * kPitPerTick;
  add([](Pc&) {});  // the queue is not done before the wait is
}

void InputQueue::key(const host::KeyStroke& key) {
  add([key](Pc& pc) { host::pressStroke(pc, key); });
  cursor_ += kPitPerTick;
  add([key](Pc& pc) { host::releaseStroke(pc, key); });
}

void InputQueue::hold(const host::KeyStroke& key, int ticks) {
  add([key](Pc& pc) { host::pressStroke(pc, key); });
  for (int i = 1; i < ticks; ++i) {
    cursor_ += kPitPerTick;
    add([key](Pc& pc) { pc.keyboard.press(key.scanCode, key.extended); });
  }
  cursor_ += kPitPerTick;
  add([key](Pc& pc) { host::releaseStroke(pc, key); });
}

void InputQueue::character(std::uint8_t cp437) {
  if (const auto key = platform::scanCodeForCharacter(cp437)) {
    this->key(host::KeyStroke{key->first, false, key->second});
    return;
  }
  add([cp437](Pc& pc) { pc.keyboard.pressWithCharacter(0, false, cp437); });
  cursor_ += kPitPerTick;
  add([](Pc& pc) { pc.keyboard.release(0, false); });
}

void InputQueue::mouseTo(int x, int y) {
  add([x, y](Pc& pc) { pc.mouse.moveTo(x, y); });
}

void InputQueue::mouseBy(int dxMickeys, int dyMickeys) {
  add([dxMickeys, dyMickeys](Pc& pc) { pc.mouse.move(dxMickeys, dyMickeys); });
}

void InputQueue::click(int button) {
  add([button](Pc& pc) { pc.mouse.setButton(button, true); });
  cursor_ += kPitPerTick;
  add([button](Pc& pc) { pc.mouse.setButton(button, false); });
}

void InputQueue::call(Input input) {
  add(std::move(input));
}

void InputQueue::closeWindow() {
  events_.push_back({cursor_, [](Pc&) {}, true});
}

bool InputQueue::runDue(PitTime now, Pc& pc) {
  while (!events_.empty() && events_.front().at <= now) {
    const Event event = std::move(events_.front());
    events_.pop_front();
    event.input(pc);
    if (event.closes) return true;
  }
  return false;
}

PitTime InputQueue::nextDeadline() const {
  return events_.empty() ? platform::kPitNever : events_.front().at;
}

}  // namespace wtp1::soak

/*
 * Keeps a queue of input actions, each stamped with the virtual time at which it falls due. The
 * queuing methods all stamp with the shared cursor_, and only startAt and wait move it, so a key
 * press and its release are two events one tick apart. The host then calls runDue with the present
 * time, which takes events from the front and runs them on the PC, while nextDeadline tells when
 * the next one is due.
 */
#include "host/input_timeline.hpp"

#include <algorithm>

#include "platform/scancodes.hpp"

namespace wtp1::host {

namespace {

using platform::kPitPerTick;
using platform::Pc;
using platform::PitTime;

constexpr std::uint8_t kShift = 0x2A;
constexpr std::uint8_t kCtrl = 0x1D;
constexpr std::uint8_t kAlt = 0x38;

void pressModifiers(Pc& pc, const KeyStroke& k) {
  if (k.shift) pc.keyboard.press(kShift, false);
  if (k.ctrl) pc.keyboard.press(kCtrl, false);
  if (k.alt) pc.keyboard.press(kAlt, false);
}

void releaseModifiers(Pc& pc, const KeyStroke& k) {
  if (k.alt) pc.keyboard.release(kAlt, false);
  if (k.ctrl) pc.keyboard.release(kCtrl, false);
  if (k.shift) pc.keyboard.release(kShift, false);
}

}  // namespace

void pressStroke(Pc& pc, const KeyStroke& k) {
  pressModifiers(pc, k);
  pc.keyboard.press(k.scanCode, k.extended);
}

void releaseStroke(Pc& pc, const KeyStroke& k) {
  pc.keyboard.release(k.scanCode, k.extended);
  releaseModifiers(pc, k);
}

void InputTimeline::startAt(PitTime now) {
  // With events still queued the cursor stays put, so new input follows them; it also never moves
  // back to an earlier `now`.
  if (events_.empty()) cursor_ = std::max(cursor_, now);
}

void InputTimeline::wait(std::int64_t ticks) {
  cursor_ += ticks * kPitPerTick;
}

void InputTimeline::call(Action action) {
  events_.push_back({cursor_, std::move(action)});
}

void InputTimeline::key(const KeyStroke& key) {
  // The stroke is captured by value, because the action runs long after the caller's KeyStroke may
  // be gone.
  call([key](Pc& pc) { pressStroke(pc, key); });
  wait(1);
  call([key](Pc& pc) { releaseStroke(pc, key); });
}

void InputTimeline::character(std::uint8_t cp437) {
  if (const auto key = platform::scanCodeForCharacter(cp437)) {
    this->key(KeyStroke{key->first, false, key->second});
    return;
  }
  // No key of the US layout types it: the character arrives as the host's text input would.
  call([cp437](Pc& pc) { pc.keyboard.pressWithCharacter(0, false, cp437); });
  wait(1);
  call([](Pc& pc) { pc.keyboard.release(0, false); });
}

void InputTimeline::mouseTo(int x, int y) {
  call([x, y](Pc& pc) { pc.mouse.moveTo(x, y); });
}

void InputTimeline::mouseBy(int dxMickeys, int dyMickeys) {
  call([dxMickeys, dyMickeys](Pc& pc) { pc.mouse.move(dxMickeys, dyMickeys); });
}

void InputTimeline::button(int button, bool down) {
  call([button, down](Pc& pc) { pc.mouse.setButton(button, down); });
}

void InputTimeline::click(int button) {
  this->button(button, true);
  wait(1);
  this->button(button, false);
}

void InputTimeline::closeWindow() {
  events_.push_back({cursor_, [](Pc&) {}, true});
}

bool InputTimeline::runDue(PitTime now, Pc& pc) {
  // Only the front is looked at, so an event goes out no sooner than those queued before it.
  while (!events_.empty() && events_.front().at <= now) {
    const Event event = std::move(events_.front());
    events_.pop_front();
    event.action(pc);
    // Events behind the closing one stay queued.
    if (event.closes) return true;
  }
  return false;
}

PitTime InputTimeline::nextDeadline() const {
  return events_.empty() ? platform::kPitNever : events_.front().at;
}

}  // namespace wtp1::host

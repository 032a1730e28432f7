/*
 * Keeps a pointer position and a motion counter for each axis, fed by the front end and polled by
 * the game. Relative and absolute motion update both, while the game's own placing of the pointer
 * leaves the counters alone. A poll that brings nothing new hands time to the scheduler.
 */
#include "platform/mouse.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace wtp1::platform {

namespace {
// The driver's counters are 16-bit; they stop at the ends rather than turn a long motion round.
constexpr long long kCounterMin = std::numeric_limits<std::int16_t>::min();
constexpr long long kCounterMax = std::numeric_limits<std::int16_t>::max();
}  // namespace

void MouseDriver::Axis::setRange(int low, int high, int screenSize) {
  // Swapping before clamping keeps min <= max, which std::clamp requires. On the 320-pixel axis,
  // limits 400 and 100 become 100 and 319.
  if (low > high) std::swap(low, high);
  min = std::clamp(low, 0, screenSize - 1);
  max = std::clamp(high, 0, screenSize - 1);
  position = std::clamp(position, min, max);
}

void MouseDriver::Axis::moveByMickeys(long long mickeys) {
  count(mickeys);
  const long long total = remainder + mickeys;
  // With two mickeys per pixel, 3 mickeys move one pixel and leave 1; one more then completes the
  // next pixel. Division truncates toward zero, so leftward or upward motion leaves a negative
  // remainder.
  const long long pixels = total / mickeysPerPixel;
  remainder = static_cast<int>(total % mickeysPerPixel);
  position = static_cast<int>(std::clamp<long long>(position + pixels, min, max));
}

void MouseDriver::Axis::moveToPixel(long long pixel) {
  const int target = static_cast<int>(std::clamp<long long>(pixel, min, max));
  // Counted from the clamped target and before position changes, since the distance is taken from
  // the old position.
  count(static_cast<long long>(target - position) * mickeysPerPixel);
  position = target;
}

void MouseDriver::Axis::count(long long mickeys) {
  counter = static_cast<int>(std::clamp(counter + mickeys, kCounterMin, kCounterMax));
}

MouseDriver::MouseDriver(Scheduler& scheduler, bool installed)
    : scheduler_(scheduler), installed_(installed) {
  x_.mickeysPerPixel = kMickeysPerPixelX;
  y_.mickeysPerPixel = kMickeysPerPixelY;
  resetState();
}

void MouseDriver::resetState() {
  x_.setRange(0, kScreenWidth - 1, kScreenWidth);
  y_.setRange(0, kScreenHeight - 1, kScreenHeight);
  // The ranges only clamp the old position, so the centre is set after them.
  x_.position = kScreenWidth / 2;
  y_.position = kScreenHeight / 2;
  x_.remainder = y_.remainder = 0;
  x_.counter = y_.counter = 0;
  buttons_ = 0;
}

std::uint16_t MouseDriver::reset() {
  if (!installed_) return 0;
  resetState();
  return kInstalled;
}

void MouseDriver::setHorizontalRange(int min, int max) {
  if (installed_) x_.setRange(min, max, kScreenWidth);
}

void MouseDriver::setVerticalRange(int min, int max) {
  if (installed_) y_.setRange(min, max, kScreenHeight);
}

void MouseDriver::setPosition(int x, int y) {
  if (!installed_) return;
  x_.position = std::clamp(x, x_.min, x_.max);
  y_.position = std::clamp(y, y_.min, y_.max);
}

MouseStatus MouseDriver::read() {
  const MouseStatus status =
      installed_ ? MouseStatus{x_.position, y_.position, buttons_} : MouseStatus{};
  // The first read has nothing to compare with and never idles. Input that arrives during the poll
  // shows in the next read, as the status was taken before it.
  if (status == lastRead_) scheduler_.idlePoll();
  lastRead_ = status;
  return status;
}

MotionCounters MouseDriver::readMotion() {
  const MotionCounters motion =
      installed_ ? MotionCounters{x_.counter, y_.counter} : MotionCounters{};
  // Cleared before the poll, so that motion arriving during it is kept for the next call.
  x_.counter = y_.counter = 0;
  if (motion == MotionCounters{}) scheduler_.idlePoll();
  return motion;
}

void MouseDriver::move(int dxMickeys, int dyMickeys) {
  if (!installed_) return;
  x_.moveByMickeys(dxMickeys);
  y_.moveByMickeys(dyMickeys);
}

void MouseDriver::moveTo(int x, int y) {
  if (!installed_) return;
  x_.moveToPixel(x);
  y_.moveToPixel(y);
}

void MouseDriver::setButton(int button, bool down) {
  if (!installed_ || button < 0 || button > 1) return;
  const auto bit = static_cast<std::uint16_t>(1u << button);
  // Only the given button's bit changes; the other keeps its state.
  buttons_ = static_cast<std::uint16_t>(down ? buttons_ | bit : buttons_ & ~bit);
}

}  // namespace wtp1::platform

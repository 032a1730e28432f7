#include "web/browser_clock.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace wtp1::web {

namespace {

// The longest stretch of work without a turn for the browser.
constexpr double kYieldEveryMs = 12.0;
// Chrome's (and the HTML standard's) least delay of a timer nested 5 deep; the clock runs at
// most this far ahead of real time.
constexpr double kShortestSleepMs = 4.0;

double msFromPit(platform::PitTime t) {
  return static_cast<double>(t) * 1000.0 / static_cast<double>(platform::kPitHz);
}

std::int32_t localSecondsSinceMidnight() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void yieldIfDue(double& lastYieldMs) {
  const double now = emscripten_get_now();
  if (now - lastYieldMs < kYieldEveryMs) return;
  emscripten_sleep(0);
  lastYieldMs = emscripten_get_now();
}

}  // namespace

BrowserClock::BrowserClock()
    : originMs_(emscripten_get_now()),
      lastYieldMs_(originMs_),
      aheadUntilMs_(originMs_),
      startOfDay_(localSecondsSinceMidnight()) {}

platform::PitTime BrowserClock::now() const {
  const double ms = std::max(emscripten_get_now(), aheadUntilMs_) - originMs_;
  // Rounded up: a clock moved ahead to a time reads that time, not the moment before it.
  return static_cast<platform::PitTime>(
      std::ceil(ms * static_cast<double>(platform::kPitHz) / 1000.0));
}

void BrowserClock::sleepUntil(platform::PitTime t) {
  const double targetMs = originMs_ + msFromPit(t);
  const double realMs = emscripten_get_now();
  if (targetMs <= std::max(realMs, aheadUntilMs_)) {
    yieldIfDue(lastYieldMs_);
    return;
  }
  // A short wait runs the clock ahead instead, unless it would then lead by more than a short
  // sleep: a loop of short waits sleeps every few of them, for their time together.
  if (targetMs - realMs <= kShortestSleepMs) {
    aheadUntilMs_ = targetMs;
    return;
  }
  // Even a fraction of a millisecond is slept, as a whole one: a loop of waits must not spin
  // until the time has come.
  emscripten_sleep(static_cast<unsigned>(std::ceil(targetMs - realMs)));
  lastYieldMs_ = emscripten_get_now();
}

YieldingVirtualClock::YieldingVirtualClock() : lastYieldMs_(emscripten_get_now()) {}

void YieldingVirtualClock::sleepUntil(platform::PitTime t) {
  if (t > now_) now_ = t;
  yieldIfDue(lastYieldMs_);
}

}  // namespace wtp1::web

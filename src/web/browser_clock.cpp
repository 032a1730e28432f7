#include "web/browser_clock.hpp"

#include <emscripten.h>

#include <cmath>
#include <ctime>

namespace wtp1::web {

namespace {

// The longest stretch of work without a turn for the browser.
constexpr double kYieldEveryMs = 12.0;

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
      startOfDay_(localSecondsSinceMidnight()) {}

platform::PitTime BrowserClock::now() const {
  const double ms = emscripten_get_now() - originMs_;
  return static_cast<platform::PitTime>(ms * static_cast<double>(platform::kPitHz) / 1000.0);
}

void BrowserClock::sleepUntil(platform::PitTime t) {
  const double waitMs =
      static_cast<double>(t - now()) * 1000.0 / static_cast<double>(platform::kPitHz);
  // Even a fraction of a millisecond is slept, as a whole one: a loop of short waits must not
  // spin until the time has come.
  if (waitMs <= 0.0) {
    yieldIfDue(lastYieldMs_);
    return;
  }
  emscripten_sleep(static_cast<unsigned>(std::ceil(waitMs)));
  lastYieldMs_ = emscripten_get_now();
}

YieldingVirtualClock::YieldingVirtualClock() : lastYieldMs_(emscripten_get_now()) {}

void YieldingVirtualClock::sleepUntil(platform::PitTime t) {
  if (t > now_) now_ = t;
  yieldIfDue(lastYieldMs_);
}

}  // namespace wtp1::web

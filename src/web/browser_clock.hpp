#pragma once
// The browser's clocks. The game's loops block; every sleep here hands the thread back to the
// browser (Asyncify), which draws, plays and delivers input meanwhile.
#include <cstdint>

#include "platform/clock.hpp"

namespace wtp1::web {

// Real time from performance.now(). The browser holds a timer set from a timer for at least
// 4 ms: a wait shorter than that (a fruitless poll lets 1 ms pass, the retrace lasts 0.9 ms) is
// not slept but lets the clock run ahead of real time, by at most those 4 ms; the next sleep
// makes up for it. A wait already over still yields now and then, so a loop that only polls
// cannot freeze the page.
class BrowserClock final : public platform::Clock {
 public:
  BrowserClock();
  platform::PitTime now() const override;
  void sleepUntil(platform::PitTime t) override;
  std::int32_t startSecondsSinceMidnight() const override { return startOfDay_; }
  bool isVirtual() const override { return false; }

 private:
  double originMs_;
  double lastYieldMs_;
  double aheadUntilMs_;  // the clock reads at least this (ms of performance.now())
  std::int32_t startOfDay_;
};

// The headless host's virtual clock, which yields to the browser every few milliseconds of
// real time so the page stays alive while minutes of play run through.
class YieldingVirtualClock final : public platform::Clock {
 public:
  YieldingVirtualClock();
  platform::PitTime now() const override { return now_; }
  void sleepUntil(platform::PitTime t) override;
  std::int32_t startSecondsSinceMidnight() const override { return 0; }
  bool isVirtual() const override { return true; }

 private:
  platform::PitTime now_ = 0;
  double lastYieldMs_;
};

}  // namespace wtp1::web

/*
 * Measures PIT ticks from the clock's construction on the steady clock, so changes to the system
 * time never move it; local time is read once, for the start of day.
 */
#include "platform/clock.hpp"

#include <ctime>
#include <thread>

namespace wtp1::platform {

namespace {
std::int32_t localSecondsSinceMidnight() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}
}  // namespace

RealClock::RealClock()
    : origin_(std::chrono::steady_clock::now()), startOfDay_(localSecondsSinceMidnight()) {}

PitTime RealClock::now() const {
  const auto elapsed = std::chrono::steady_clock::now() - origin_;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // Whole seconds and the remainder are scaled apart, since ns * kPitHz would overflow 64 bits
  // within hours.
  return ns / 1'000'000'000 * kPitHz + ns % 1'000'000'000 * kPitHz / 1'000'000'000;
}

void RealClock::sleepUntil(PitTime t) {
  const std::int64_t ns = t / kPitHz * 1'000'000'000 + t % kPitHz * 1'000'000'000 / kPitHz;
  std::this_thread::sleep_until(origin_ + std::chrono::nanoseconds(ns));
}

}  // namespace wtp1::platform

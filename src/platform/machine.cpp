#include "platform/machine.hpp"

#include <algorithm>

namespace wtp1::platform {

namespace {
constexpr std::int64_t kTicksPerDay = 0x1800B0;  // what the BIOS counts from midnight to midnight
// The longest stretch of polling without giving the front end a turn, so a window stays
// responsive.
constexpr PitTime kMaxStep = kDefaultLongestStep;
// A long wait runs the hook once per tick, but not without end after a huge jump of time.
constexpr std::int64_t kMaxHookCallsPerStep = 64;
}  // namespace

Timer::Timer(Scheduler& scheduler, const Clock& clock, std::optional<std::uint32_t> seedOverride)
    : scheduler_(scheduler), clock_(clock), seedOverride_(seedOverride) {}

std::uint32_t Timer::ticks() const {
  const std::int64_t start = std::int64_t{clock_.startSecondsSinceMidnight()} * kPitHz;
  return static_cast<std::uint32_t>(((start + scheduler_.now()) / kPitPerTick) % kTicksPerDay);
}

std::int32_t Timer::secondsSinceMidnight() const {
  const std::int64_t seconds = clock_.startSecondsSinceMidnight() + scheduler_.now() / kPitHz;
  return static_cast<std::int32_t>(seconds % 86'400);
}

std::uint32_t Timer::randomSeed() const {
  return seedOverride_.value_or(static_cast<std::uint32_t>(secondsSinceMidnight()));
}

void Timer::waitTicks(std::int64_t n) {
  if (n > 0) scheduler_.waitFor(n * kPitPerTick);
}

void Timer::waitMilliseconds(std::int64_t ms) {
  if (ms > 0) scheduler_.waitFor(pitFromMilliseconds(ms));
}

void Timer::waitMicroseconds(std::int64_t us) {
  if (us > 0) scheduler_.waitFor(pitFromMicroseconds(us));
}

void Timer::deliverTicks(PitTime now) {
  const std::int64_t due = now / kPitPerTick;
  if (due <= deliveredTicks_) return;
  const std::int64_t calls = std::min(due - deliveredTicks_, kMaxHookCallsPerStep);
  deliveredTicks_ = due;
  for (std::int64_t i = 0; i < calls && userTick_; ++i) {
    TickHandler handler = userTick_;  // the handler may replace the vector
    handler();
  }
}

Machine::Machine(Clock& clock, std::optional<std::uint32_t> seedOverride)
    : clock_(clock), timer_(*this, clock, seedOverride) {}

void Machine::waitUntil(PitTime t) {
  do {
    const PitTime now = clock_.now();
    PitTime target = std::min(t, now + (host_ != nullptr ? host_->longestStep() : kMaxStep));
    if (host_ != nullptr) {
      const PitTime deadline = host_->nextDeadline(now);
      // A deadline already reached gets one turn now; after that it cannot hold time up.
      if (deadline > now) {
        target = std::min(target, deadline);
      } else if (lastService_ != now) {
        target = now;
      }
    }
    step(std::max(target, now));
  } while (clock_.now() < t);
}

void Machine::busyPoll() {
  if (clock_.isVirtual()) {
    idlePoll();
    return;
  }
  const PitTime now = clock_.now();
  if (now - lastService_ >= kMaxStep) step(now);
}

void Machine::step(PitTime target) {
  clock_.sleepUntil(target);
  const PitTime now = clock_.now();
  timer_.deliverTicks(now);
  lastService_ = now;
  if (host_ != nullptr) host_->service(now);
}

}  // namespace wtp1::platform

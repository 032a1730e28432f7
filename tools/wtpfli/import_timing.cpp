/*
 * Deals out a clip's timer ticks to its pictures. TickPacer asks TickSchedule for the ticks up to
 * each new picture's time and credits them to the picture held before it; finish must come last.
 */
#include "wtpfli/import_timing.hpp"

#include <algorithm>
#include <cmath>

namespace wtp1::fli {

TickSchedule::TickSchedule(double start, int maxTicks) : start_(start), maxTicks_(maxTicks) {}

int TickSchedule::ticksBefore(double time) {
  // Tick 0 lies at the start, so the ceiling counts the ticks strictly before the time: 0.5 s
  // gives 9.09, thus 10 ticks, 0 to 9.
  const double ticks = std::ceil((time - kTimeStampSlack - start_) * kTicksPerSecond);
  const int reached = static_cast<int>(std::clamp(ticks, 0.0, static_cast<double>(maxTicks_)));
  const int count = std::max(0, reached - handedOut_);
  handedOut_ += count;
  return count;
}

bool TickSchedule::anyTickIn(double from, double to) const {
  const auto firstAtOrAfter = [this](double time) {
    return std::ceil((time - kTimeStampSlack - start_) * kTicksPerSecond);
  };
  const double first = std::max(firstAtOrAfter(from), static_cast<double>(handedOut_));
  const double end = std::min(firstAtOrAfter(to), static_cast<double>(maxTicks_));
  return first < end;
}

int TickPacer::arrive(double time, double duration) {
  const int ticks = schedule_.ticksBefore(time);
  const int held = holding_ && ticks + preRoll_ > 0 ? ticks + preRoll_ : 0;
  // Ticks before the first picture have no owner yet, so they wait here and are added to its count
  // at the next arrive or at finish.
  preRoll_ = holding_ ? 0 : ticks;
  heldEnd_ = time + duration;
  holding_ = true;
  return held;
}

int TickPacer::finish() {
  if (!holding_ || schedule_.complete()) return 0;
  return std::max(0, schedule_.ticksBefore(heldEnd_) + preRoll_);
}

int ticksIn(double seconds) {
  if (!(seconds > 0)) return 0;
  // Without the tiny allowance, rounding noise could turn a whole number of ticks into one more.
  return static_cast<int>(std::ceil(seconds * kTicksPerSecond - 1e-9));
}

}  // namespace wtp1::fli

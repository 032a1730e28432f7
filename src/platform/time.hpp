#pragma once
// Time on the stand-in PC is counted in cycles of the timer chip's 1,193,182 Hz input clock,
// so the BIOS tick (65,536 cycles) and every programmed rate divide it exactly.
#include <cstdint>
#include <limits>

namespace wtp1::platform {

using PitTime = std::int64_t;

inline constexpr PitTime kPitHz = 1'193'182;
inline constexpr PitTime kPitPerTick = 65'536;
inline constexpr PitTime kPitNever = std::numeric_limits<PitTime>::max();

constexpr PitTime pitFromMicroseconds(std::int64_t us) {
  return us * kPitHz / 1'000'000;
}
constexpr PitTime pitFromMilliseconds(std::int64_t ms) {
  return pitFromMicroseconds(ms * 1000);
}

// How much time a poll that found nothing new lets pass.
inline constexpr PitTime kPollStep = pitFromMicroseconds(1000);

// The one place where time passes. Every wait and every fruitless poll of a device goes through
// it, so that on the real clock the process sleeps and on the virtual clock time moves on.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual PitTime now() const = 0;
  virtual void waitUntil(PitTime t) = 0;

  void waitFor(PitTime duration) { waitUntil(now() + duration); }
  // A poll found nothing new: let a little time pass, so polling loops neither spin nor hang.
  void idlePoll() { waitFor(kPollStep); }
  // A poll between pieces of work that take time of their own, such as a walk over the disk: on
  // the real clock that time has passed already, so the poll must not sleep on top of it.
  virtual void busyPoll() { idlePoll(); }
};

}  // namespace wtp1::platform

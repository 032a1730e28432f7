#pragma once
// The machine's time line: waits, the BIOS timer tick with its user hook (the INT 1Ch stand-in),
// and the front end's turn at every step, where input arrives and the screen is shown.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/clock.hpp"
#include "platform/time.hpp"

namespace wtp1::platform {

// The longest stretch of a wait without a turn for the front end, unless it allows longer ones.
inline constexpr PitTime kDefaultLongestStep = pitFromMilliseconds(5);

// What a front end does while the machine lets time pass.
class HostHooks {
 public:
  virtual ~HostHooks() = default;
  // Called after every step of time: deliver input, show the screen, record sound.
  virtual void service(PitTime now) = 0;
  // The next moment at which the front end has something to do (a script line, a frame).
  virtual PitTime nextDeadline(PitTime /*now*/) const { return kPitNever; }
  // A front end that names all its deadlines may let a wait pass in longer steps: each step
  // of the real clock is a sleep, and a sleep in a browser costs a turn of its event loop.
  virtual PitTime longestStep() const { return kDefaultLongestStep; }
};

using TickHandler = std::function<void()>;

// The BIOS timer services: the tick counter at 18.2 Hz, the user tick vector, timed waits.
class Timer {
 public:
  Timer(Scheduler& scheduler, const Clock& clock, std::optional<std::uint32_t> seedOverride);

  // BIOS tick count since midnight (0040:006C), wrapping after a day as the BIOS does.
  std::uint32_t ticks() const;
  std::int32_t secondsSinceMidnight() const;
  // The random seed of the run: the time of day, or the value the user fixed.
  std::uint32_t randomSeed() const;

  // The INT 1Ch vector: read it to save it, set it to install or restore a handler.
  const TickHandler& userTickVector() const { return userTick_; }
  void setUserTickVector(TickHandler handler) { userTick_ = std::move(handler); }

  void waitTicks(std::int64_t n);
  void waitMilliseconds(std::int64_t ms);
  void waitMicroseconds(std::int64_t us);  // the BIOS INT 15h AH=86h wait

  // Called by the machine when time has moved: runs the user tick once per tick passed.
  void deliverTicks(PitTime now);

 private:
  Scheduler& scheduler_;
  const Clock& clock_;
  std::optional<std::uint32_t> seedOverride_;
  TickHandler userTick_;
  std::int64_t deliveredTicks_ = 0;
};

class Machine final : public Scheduler {
 public:
  Machine(Clock& clock, std::optional<std::uint32_t> seedOverride = std::nullopt);

  PitTime now() const override { return clock_.now(); }
  void waitUntil(PitTime t) override;
  // The virtual clock lets the poll step pass, as the work would have taken; the real clock only
  // gives the front end its turn, as often as a wait would.
  void busyPoll() override;

  void setHost(HostHooks* host) { host_ = host; }
  Timer& timer() { return timer_; }
  const Clock& clock() const { return clock_; }

 private:
  void step(PitTime target);

  Clock& clock_;
  Timer timer_;
  HostHooks* host_ = nullptr;
  PitTime lastService_ = -1;
};

}  // namespace wtp1::platform

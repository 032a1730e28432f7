#pragma once
// Video time onto the game's clock: one animation frame per timer tick, showing whichever
// source frame is on screen at that tick.
#include <cstdint>

namespace wtp1::fli {

// The PC's timer: 1,193,182 Hz divided by 65,536.
inline constexpr double kTicksPerSecond = 1'193'182.0 / 65'536.0;

// A source frame stamped this much after a tick still counts as on screen at it: container
// time stamps are rounded (WebM to the millisecond).
inline constexpr double kTimeStampSlack = 0.001;

// The ticks of one clip, handed out in order to the frames on screen at them.
class TickSchedule {
 public:
  // Tick k lies at start + k / kTicksPerSecond; there are at most maxTicks.
  TickSchedule(double start, int maxTicks);

  // How many ticks not handed out yet lie before `time`: the frame on screen until then shows
  // at them. Times that go backwards hand out nothing.
  int ticksBefore(double time);

  // Whether a tick not handed out yet lies in [from, to), with the same slack.
  bool anyTickIn(double from, double to) const;

  int handedOut() const { return handedOut_; }
  bool complete() const { return handedOut_ >= maxTicks_; }

 private:
  double start_;
  int maxTicks_;
  int handedOut_ = 0;
};

// The number of ticks in `seconds`, rounded up (a started tick counts), at least 0.
int ticksIn(double seconds);

}  // namespace wtp1::fli

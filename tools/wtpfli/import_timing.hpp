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

// Pictures arriving with their times onto the ticks: a picture holds the screen until the next
// one's time, the last one for its own duration, and the first also shows at the ticks before
// it. The caller keeps the picture held; this says for how many ticks it shows.
class TickPacer {
 public:
  explicit TickPacer(TickSchedule& schedule) : schedule_(schedule) {}

  // A new picture on screen from `time` for `duration`: the ticks the one held until now shows
  // at (0 for none). The new one is held from then on.
  int arrive(double time, double duration);
  // The ticks the picture held last shows at, once no more come.
  int finish();
  bool holding() const { return holding_; }

 private:
  TickSchedule& schedule_;
  bool holding_ = false;
  int preRoll_ = 0;  // ticks before the first picture, which it shows too
  double heldEnd_ = 0;
};

// The number of ticks in `seconds`, rounded up (a started tick counts), at least 0.
int ticksIn(double seconds);

}  // namespace wtp1::fli

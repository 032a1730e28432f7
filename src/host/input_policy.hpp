#pragma once
// How every front end hands the host's input to the stand-in PC. All of it goes over at the
// first turn of each timer tick, as the headless script's does: the frame loops look for input
// right after the tick, and what came later would fall to a look that throws it away. A mouse
// button changes at most once a tick, since the game reads the buttons once a frame and would
// miss a click shorter than that. Mouse motion becomes the mickeys the driver counts.
#include <array>

#include "platform/time.hpp"

namespace wtp1::host {

class TickHandOver {
 public:
  // At each turn of the front end: true at the first one of a timer tick, which begins a
  // hand-over.
  bool begins(platform::PitTime now);
  platform::PitTime tickStart() const { return tick_ * platform::kPitPerTick; }
  // During a hand-over: false for a second change of the same button (0 left, 1 right), which
  // waits, with all input after it, for the next tick.
  bool admitsButtonChange(int button);

 private:
  platform::PitTime tick_ = -1;
  std::array<bool, 2> buttonChanged_{};
};

// One mickey per screen pixel across and two per pixel down, as the driver counts them, however
// large the picture is shown; what falls short of a whole mickey waits for the next motion.
class MickeyScale {
 public:
  struct Mickeys {
    int dx = 0;
    int dy = 0;
  };
  // The motion and the shown picture's size, in the same pixels of the host.
  Mickeys scale(double dx, double dy, double pictureWidth, double pictureHeight);

 private:
  double restX_ = 0;
  double restY_ = 0;
};

}  // namespace wtp1::host

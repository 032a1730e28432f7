/*
 * Paces input to one hand-over per timer tick and turns host mouse motion into whole mickeys,
 * carrying the fractions along.
 */
#include "host/input_policy.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wtp1::host {

namespace {
constexpr double kMickeysAcross = 320;
constexpr double kMickeysDown = 400;
}  // namespace

bool TickHandOver::begins(platform::PitTime now) {
  const platform::PitTime tick = now / platform::kPitPerTick;
  // The stored tick starts at -1, so time 0 already begins a hand-over.
  if (tick == tick_) return false;
  tick_ = tick;
  buttonChanged_ = {};
  return true;
}

bool TickHandOver::admitsButtonChange(int button) {
  // Buttons other than the two tracked are never held back.
  if (button < 0 || button >= static_cast<int>(buttonChanged_.size())) return true;
  return !std::exchange(buttonChanged_[static_cast<std::size_t>(button)], true);
}

MickeyScale::Mickeys MickeyScale::scale(double dx, double dy, double pictureWidth,
                                        double pictureHeight) {
  restX_ += dx * kMickeysAcross / std::max(pictureWidth, 1.0);
  restY_ += dy * kMickeysDown / std::max(pictureHeight, 1.0);
  // Truncation goes toward zero, so both directions behave alike: two motions of 0.6 give 0, then
  // 1 with 0.2 left.
  const double wholeX = std::trunc(restX_);
  const double wholeY = std::trunc(restY_);
  restX_ -= wholeX;
  restY_ -= wholeY;
  return {static_cast<int>(wholeX), static_cast<int>(wholeY)};
}

}  // namespace wtp1::host

/*
 * Turns one finger's touch into pointer actions for the caller to carry out in order. A touch
 * starts undecided: moving far enough makes it a drag, a tick after the long press puts the right
 * button down, and a lift before either is a left click. State lasts from begin to end or cancel,
 * and other fingers are ignored meanwhile.
 */
#include "web/touch_gestures.hpp"

#include <algorithm>
#include <cmath>

namespace wtp1::web {

TouchGestures::Pixel TouchGestures::screenPixel(CssPoint at, CssSize canvas) {
  // A touch at the far edge (200 on a canvas 200 wide) would give pixels, one too many, hence the
  // clamp; an empty canvas divides by 1.
  const auto scaled = [](double value, double size, int pixels) {
    const double pixel = std::floor(value * pixels / std::max(size, 1.0));
    return static_cast<int>(std::clamp(pixel, 0.0, static_cast<double>(pixels - 1)));
  };
  using platform::MouseDriver;
  return {scaled(at.x, canvas.width, MouseDriver::kScreenWidth),
          scaled(at.y, canvas.height, MouseDriver::kScreenHeight)};
}

std::vector<PointerAction> TouchGestures::begin(int finger, CssPoint at, CssSize canvas,
                                                double nowMs) {
  if (finger_) return {};
  finger_ = finger;
  start_ = at;
  startMs_ = nowMs;
  dragging_ = false;
  rightHeld_ = false;
  pixel_ = screenPixel(at, canvas);
  return {{PointerAction::Kind::Place, pixel_.x, pixel_.y}};
}

std::vector<PointerAction> TouchGestures::moveTo(CssPoint at, CssSize canvas) {
  // Stays set until the next touch, so coming back to the start is no tap. A wander of 6 by 8 is
  // exactly 10 and drags.
  if (std::hypot(at.x - start_.x, at.y - start_.y) >= kTapSlop) dragging_ = true;
  // Until then the finger only trembles: the pointer stays where it landed.
  if (!dragging_) return {};
  const Pixel pixel = screenPixel(at, canvas);
  if (pixel == pixel_) return {};
  pixel_ = pixel;
  return {{PointerAction::Kind::MoveTo, pixel.x, pixel.y}};
}

std::vector<PointerAction> TouchGestures::move(int finger, CssPoint at, CssSize canvas) {
  if (!follows(finger)) return {};
  return moveTo(at, canvas);
}

std::vector<PointerAction> TouchGestures::end(int finger, CssPoint at, CssSize canvas) {
  if (!follows(finger)) return {};
  // Comes first, as the lift itself may pass the slop and so rule out the click.
  std::vector<PointerAction> actions = moveTo(at, canvas);
  if (rightHeld_) {
    actions.push_back({PointerAction::Kind::Button, 0, 0, 1, false});
  } else if (!dragging_) {
    actions.push_back({PointerAction::Kind::Button, 0, 0, 0, true});
    actions.push_back({PointerAction::Kind::Button, 0, 0, 0, false});
  }
  finger_.reset();
  return actions;
}

std::vector<PointerAction> TouchGestures::cancel(int finger) {
  if (!follows(finger)) return {};
  finger_.reset();
  // A held right button must still be released, but a cancelled touch never clicks.
  if (!rightHeld_) return {};
  return {{PointerAction::Kind::Button, 0, 0, 1, false}};
}

std::vector<PointerAction> TouchGestures::tick(double nowMs) {
  if (!finger_ || dragging_ || rightHeld_ || nowMs - startMs_ < kLongPressMs) return {};
  rightHeld_ = true;
  return {{PointerAction::Kind::Button, 0, 0, 1, true}};
}

}  // namespace wtp1::web

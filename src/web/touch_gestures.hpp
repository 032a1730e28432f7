#pragma once
// A finger on the picture as the mouse: where it lands the pointer goes, without motion (a mouse
// does not jump, and the menus that follow motion must not step for it); a tap clicks the left
// button there, a press held still for a while holds the right button until the finger lifts,
// and a finger that moves drags the pointer along (motion the menus see). A second finger is
// not followed. Positions come in the canvas's CSS pixels and go out as screen pixels.
#include <optional>
#include <vector>

#include "platform/mouse.hpp"

namespace wtp1::web {

struct CssPoint {
  double x = 0;
  double y = 0;
};

struct CssSize {
  double width = 0;
  double height = 0;
};

struct PointerAction {
  enum class Kind { Place, MoveTo, Button } kind = Kind::Place;
  int x = 0;  // Place, MoveTo: screen pixels
  int y = 0;
  int button = 0;  // Button: 0 left, 1 right
  bool down = false;

  friend bool operator==(const PointerAction&, const PointerAction&) = default;
};

class TouchGestures {
 public:
  static constexpr double kLongPressMs = 500;
  // A finger that wanders less than this (CSS pixels) still taps.
  static constexpr double kTapSlop = 10;

  std::vector<PointerAction> begin(int finger, CssPoint at, CssSize canvas, double nowMs);
  std::vector<PointerAction> move(int finger, CssPoint at, CssSize canvas);
  std::vector<PointerAction> end(int finger, CssPoint at, CssSize canvas);
  std::vector<PointerAction> cancel(int finger);
  // The right button goes down once a still finger has been held long enough.
  std::vector<PointerAction> tick(double nowMs);

  bool following() const { return finger_.has_value(); }

 private:
  struct Pixel {
    int x;
    int y;
    friend bool operator==(const Pixel&, const Pixel&) = default;
  };
  static Pixel screenPixel(CssPoint at, CssSize canvas);
  bool follows(int finger) const { return finger_ && *finger_ == finger; }
  std::vector<PointerAction> moveTo(CssPoint at, CssSize canvas);

  std::optional<int> finger_;
  CssPoint start_;
  double startMs_ = 0;
  Pixel pixel_{0, 0};
  bool dragging_ = false;
  bool rightHeld_ = false;
};

}  // namespace wtp1::web

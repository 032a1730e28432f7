// A finger on the picture as the player's mouse.
#include "web/touch_gestures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wtp1::web {
namespace {

using Kind = PointerAction::Kind;

// The picture as a phone in portrait shows it: 390 CSS pixels across.
constexpr CssSize kCanvas{390, 292.5};

// One input event. Begin uses all the fields, Move and End ignore ms, Cancel needs only the
// finger, and Tick only the time.
struct Step {
  enum class What { Begin, Move, End, Cancel, Tick } what;
  int finger = 0;
  CssPoint at{};
  double ms = 0;
};

PointerAction place(int x, int y) {
  return {Kind::Place, x, y};
}
PointerAction moveTo(int x, int y) {
  return {Kind::MoveTo, x, y};
}
PointerAction button(int which, bool down) {
  return {Kind::Button, 0, 0, which, down};
}

// Plays the steps through one fresh TouchGestures, so state carries over between the steps of a
// case but not between cases. The actions are joined in order, which hides which step produced
// which action.
std::vector<PointerAction> run(const std::vector<Step>& steps) {
  TouchGestures gestures;
  std::vector<PointerAction> all;
  for (const Step& s : steps) {
    std::vector<PointerAction> actions;
    switch (s.what) {
      case Step::What::Begin:
        actions = gestures.begin(s.finger, s.at, kCanvas, s.ms);
        break;
      case Step::What::Move:
        actions = gestures.move(s.finger, s.at, kCanvas);
        break;
      case Step::What::End:
        actions = gestures.end(s.finger, s.at, kCanvas);
        break;
      case Step::What::Cancel:
        actions = gestures.cancel(s.finger);
        break;
      case Step::What::Tick:
        actions = gestures.tick(s.ms);
        break;
    }
    all.insert(all.end(), actions.begin(), actions.end());
  }
  return all;
}

// Turns actions into text so that a failure shows both sequences readably. Button 0 prints as left
// and any other number as right.
std::string describe(const std::vector<PointerAction>& actions) {
  std::string text;
  for (const PointerAction& a : actions) {
    switch (a.kind) {
      case Kind::Place:
        text += "place " + std::to_string(a.x) + "," + std::to_string(a.y) + "; ";
        break;
      case Kind::MoveTo:
        text += "move " + std::to_string(a.x) + "," + std::to_string(a.y) + "; ";
        break;
      case Kind::Button:
        text += std::string(a.button == 0 ? "left " : "right ") + (a.down ? "down; " : "up; ");
        break;
    }
  }
  return text;
}

TEST(TouchGesturesTest, TapsClickLongPressesHoldTheRightButtonAndDragsMove) {
  using W = Step::What;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<PointerAction> actions;
  };
  // Timing and distance decide the outcome. A press turns into a right button at 500 ms, not at
  // 499, and later ticks do not repeat it. Moving about 6 CSS pixels is still a tap, while 40 is a
  // drag, after which even a tick at 2000 ms presses nothing. A move from y 140 to 140.2 stays on
  // picture row 95 and yields no action. In the last case, the End after the Cancel must add
  // nothing, since that finger is already gone.
  const Case cases[] = {
      {"a tap clicks where it lands",
       {{W::Begin, 1, {195, 146}, 0}, {W::Tick, 0, {}, 100}, {W::End, 1, {195, 146}}},
       {place(160, 99), button(0, true), button(0, false)}},
      {"a finger that trembles still taps, and the pointer stays put",
       {{W::Begin, 1, {100, 100}, 0}, {W::Move, 1, {104, 105}}, {W::End, 1, {106, 102}}},
       {place(82, 68), button(0, true), button(0, false)}},
      {"a press held still holds the right button until the finger lifts",
       {{W::Begin, 1, {100, 100}, 0},
        {W::Tick, 0, {}, 499},
        {W::Tick, 0, {}, 500},
        {W::Tick, 0, {}, 900},
        {W::End, 1, {100, 100}}},
       {place(82, 68), button(1, true), button(1, false)}},
      {"a drag moves the pointer along and clicks nothing",
       {{W::Begin, 1, {100, 100}, 0},
        {W::Move, 1, {100, 140}},
        {W::Move, 1, {100, 140.2}},
        {W::Tick, 0, {}, 2000},
        {W::End, 1, {100, 180}}},
       {place(82, 68), moveTo(82, 95), moveTo(82, 123)}},
      {"a finger off the picture keeps the pointer at its edge",
       {{W::Begin, 1, {-5, 400}, 0}, {W::End, 1, {-5, 400}}},
       {place(0, 199), button(0, true), button(0, false)}},
      {"a second finger is not followed",
       {{W::Begin, 1, {100, 100}, 0},
        {W::Begin, 2, {300, 200}, 10},
        {W::Move, 2, {10, 10}},
        {W::End, 2, {10, 10}},
        {W::End, 1, {100, 100}}},
       {place(82, 68), button(0, true), button(0, false)}},
      {"a cancelled touch clicks nothing but lets a held right button go",
       {{W::Begin, 1, {100, 100}, 0},
        {W::Cancel, 1},
        {W::Begin, 3, {100, 100}, 1000},
        {W::Tick, 0, {}, 1600},
        {W::Cancel, 3},
        {W::End, 3, {100, 100}}},
       {place(82, 68), place(82, 68), button(1, true), button(1, false)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(run(c.steps)), describe(c.actions)) << c.what;
  }
}

}  // namespace
}  // namespace wtp1::web

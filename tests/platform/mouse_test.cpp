/*
 * Drives the mouse driver from both sides: the tests play the front end, which moves the pointer
 * and presses buttons, and the program, which resets, sets ranges and polls. Position, motion
 * counters and buttons are separate state with rules of their own for clamping and clearing.
 * Polling is tied to the machine's clock, because a poll without news lets time pass and so gives
 * the host a chance to change something.
 */
#include "platform/mouse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include "platform/clock.hpp"
#include "platform/machine.hpp"

namespace wtp1::platform {
namespace {

// The members are built in the order they are declared, and each one takes a reference to the one
// before it, so clock, machine and mouse must keep this order.
class MouseDriverTest : public testing::Test {
 protected:
  // Zeroes the buttons so that a comparison covers the position alone. It goes through read(), so
  // a repeated call with nothing new also lets virtual time pass.
  MouseStatus position() {
    const MouseStatus s = mouse.read();
    return {s.x, s.y, 0};
  }

  VirtualClock clock;
  Machine machine{clock};
  MouseDriver mouse{machine, true};
};

TEST_F(MouseDriverTest, ResetReportsTheDriverAndRestoresItsDefaults) {
  mouse.setHorizontalRange(100, 110);
  mouse.setVerticalRange(10, 20);
  mouse.move(7, 9);
  mouse.setButton(0, true);
  EXPECT_EQ(mouse.reset(), 0xFFFF);
  EXPECT_EQ(mouse.read(), (MouseStatus{160, 100, 0}));
  EXPECT_EQ(mouse.readMotion(), (MotionCounters{0, 0}));
  // Ranges of 100 to 110 and 10 to 20 left over from before the reset would stop the pointer at
  // 100 and 20 here.
  mouse.moveTo(-5, 500);
  EXPECT_EQ(position(), (MouseStatus{0, 199, 0})) << "the ranges are the full screen again";
  mouse.moveTo(1000, -1);
  EXPECT_EQ(position(), (MouseStatus{319, 0, 0}));
}

TEST_F(MouseDriverTest, RangesClampThePointer) {
  struct Case {
    const char* what;
    int hMin, hMax, vMin, vMax;
    int x, y;  // set after the ranges
    MouseStatus expected;
  };
  for (const Case& c : {
           Case{"inside", 8, 312, 18, 182, 100, 50, {100, 50, 0}},
           Case{"below the minimum", 8, 312, 18, 182, 0, 0, {8, 18, 0}},
           Case{"above the maximum", 12, 308, 18, 182, 400, 300, {308, 182, 0}},
           Case{"limits the wrong way round", 312, 8, 182, 18, 0, 0, {8, 18, 0}},
           Case{"one pixel", 50, 50, 60, 60, 0, 199, {50, 60, 0}},
           Case{"off the screen", -50, 1000, -1, 900, -7, 250, {0, 199, 0}},
       }) {
    mouse.reset();
    mouse.setHorizontalRange(c.hMin, c.hMax);
    mouse.setVerticalRange(c.vMin, c.vMax);
    mouse.setPosition(c.x, c.y);
    EXPECT_EQ(position(), c.expected) << c.what;
    // The corners are worked out from the limits on their own: put in order first, then cut to the
    // 320x200 screen. Limits of 312 and 8 thus give a left edge of 8, and -50 gives 0.
    const MouseStatus topLeft{std::clamp(std::min(c.hMin, c.hMax), 0, 319),
                              std::clamp(std::min(c.vMin, c.vMax), 0, 199), 0};
    const MouseStatus bottomRight{std::clamp(std::max(c.hMin, c.hMax), 0, 319),
                                  std::clamp(std::max(c.vMin, c.vMax), 0, 199), 0};
    // Two vertical mickeys make a pixel, so this is still 5,000 pixels up, enough to reach the
    // corner from anywhere on the screen.
    mouse.move(-10000, -10000);
    EXPECT_EQ(position(), topLeft) << c.what;
    mouse.move(20000, 20000);
    EXPECT_EQ(position(), bottomRight) << c.what;
  }
}

TEST_F(MouseDriverTest, SettingARangeMovesThePointerInside) {
  mouse.setPosition(300, 190);
  // Narrowing a range moves the pointer at once, with no further motion: x goes from 300 to 200,
  // and the next call takes y from 190 to 100.
  mouse.setHorizontalRange(8, 200);
  mouse.setVerticalRange(18, 100);
  EXPECT_EQ(position(), (MouseStatus{200, 100, 0}));
}

TEST_F(MouseDriverTest, MickeysMoveOnePixelAcrossAndHalfAPixelDown) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> moves;
    MouseStatus position;
    MotionCounters counters;
  };
  for (const Case& c : {
           Case{"across and down", {{10, 10}}, {170, 105, 0}, {10, 10}},
           Case{"one mickey down is not a pixel yet", {{0, 1}}, {160, 100, 0}, {0, 1}},
           Case{"two single mickeys make a pixel", {{0, 1}, {0, 1}}, {160, 101, 0}, {0, 2}},
           Case{"slow motion upward is kept", {{0, -1}, {0, -1}, {0, -1}}, {160, 99, 0}, {0, -3}},
           Case{"there and back", {{0, 3}, {0, -3}}, {160, 100, 0}, {0, 0}},
           Case{"left edge", {{-1000, 0}}, {0, 100, 0}, {-1000, 0}},
           Case{"bottom edge", {{0, 1000}}, {160, 199, 0}, {0, 1000}},
           Case{"back from the edge at once", {{0, 1000}, {0, -2}}, {160, 198, 0}, {0, 998}},
           Case{"counters stop at 16 bits",
                {{INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}},
                {319, 0, 0},
                {32767, -32768}},
       }) {
    mouse.reset();
    for (const auto& [dx, dy] : c.moves) mouse.move(dx, dy);
    EXPECT_EQ(position(), c.position) << c.what;
    EXPECT_EQ(mouse.readMotion(), c.counters) << c.what;
  }
}

// Unlike move(), moveTo() counts what is left after clamping. From the centre at 160,100, a target
// of 0,1000 ends at 0,199, which is 160 mickeys left and 99 * 2 = 198 down.
TEST_F(MouseDriverTest, AbsoluteMotionCountsTheMickeysOfTheMotionMade) {
  struct Case {
    int x, y;
    MouseStatus position;
    MotionCounters counters;
  };
  for (const Case& c :
       {Case{170, 90, {170, 90, 0}, {10, -20}}, Case{160, 100, {160, 100, 0}, {0, 0}},
        Case{1000, 100, {319, 100, 0}, {159, 0}}, Case{0, 1000, {0, 199, 0}, {-160, 198}}}) {
    mouse.reset();
    mouse.moveTo(c.x, c.y);
    EXPECT_EQ(position(), c.position) << c.x << "," << c.y;
    EXPECT_EQ(mouse.readMotion(), c.counters) << c.x << "," << c.y;
  }
}

TEST_F(MouseDriverTest, ReadingTheCountersClearsThemButSettingThePositionDoesNotCount) {
  mouse.move(5, -8);
  mouse.setPosition(10, 10);
  EXPECT_EQ(mouse.readMotion(), (MotionCounters{5, -8}));
  EXPECT_EQ(mouse.readMotion(), (MotionCounters{0, 0}));
}

TEST_F(MouseDriverTest, ButtonsAreBitsOfTheStatus) {
  struct Case {
    int button;
    bool down;
    std::uint16_t buttons;
  };
  // The cases build on one another, as nothing resets the mouse between them: button 1 going down
  // gives 3 because button 0 is still held. Buttons 2 and -1 leave the status alone.
  for (const Case c : {Case{0, true, 1}, Case{1, true, 3}, Case{0, false, 2}, Case{2, true, 2},
                       Case{-1, true, 2}, Case{1, false, 0}}) {
    mouse.setButton(c.button, c.down);
    EXPECT_EQ(mouse.read().buttons, c.buttons) << c.button << (c.down ? " down" : " up");
  }
}

// The steps share one mouse, so their order matters. A read without a change since the last read
// costs one poll step, and so does a motion read that finds both counters at zero. The first read
// is free, since there is no earlier status to match.
TEST_F(MouseDriverTest, PollsThatFindNothingNewLetTimePass) {
  struct Poll {
    const char* what;
    std::function<void(MouseDriver&)> before;
    std::function<void(MouseDriver&)> poll;
    bool idles;
  };
  const auto read = [](MouseDriver& m) { m.read(); };
  const auto readMotion = [](MouseDriver& m) { m.readMotion(); };
  const auto nothing = [](MouseDriver&) {};
  for (const Poll& p : {
           Poll{"first read", nothing, read, false},
           Poll{"same status", nothing, read, true},
           Poll{"moved", [](MouseDriver& m) { m.move(4, 0); }, read, false},
           Poll{"moved back a little", [](MouseDriver& m) { m.move(-2, 0); }, read, false},
           Poll{"button", [](MouseDriver& m) { m.setButton(1, true); }, read, false},
           Poll{"counters of the moves", nothing, readMotion, false},
           Poll{"counters cleared", nothing, readMotion, true},
           Poll{"a mickey too small for a pixel", [](MouseDriver& m) { m.move(0, 1); }, readMotion,
                false},
       }) {
    p.before(mouse);
    const PitTime start = machine.now();
    p.poll(mouse);
    EXPECT_EQ(machine.now(), start + (p.idles ? kPollStep : 0)) << p.what;
  }
}

// A front end that releases the button after a while: a loop waiting for that must end.
class ReleasingHost final : public HostHooks {
 public:
  ReleasingHost(MouseDriver& mouse, PitTime at) : mouse_(mouse), at_(at) {}
  void service(PitTime now) override {
    if (now >= at_) mouse_.setButton(0, false);
  }
  // After the release it reports no further deadline, so later waits are not held to a time
  // already past.
  PitTime nextDeadline(PitTime now) const override { return now < at_ ? at_ : kPitNever; }

 private:
  MouseDriver& mouse_;
  PitTime at_;
};

TEST_F(MouseDriverTest, WaitWhileTheLeftButtonIsHeldEndsOnTheVirtualClock) {
  const PitTime releaseAt = pitFromMilliseconds(300);
  ReleasingHost host(mouse, releaseAt);
  machine.setHost(&host);
  mouse.setButton(0, true);
  // An unchanged read lets time pass, which gives the host its turns and in the end the release.
  // Without that, this loop would not end on a virtual clock.
  while (mouse.read().buttons == 1) {
  }
  // The host is a local and goes away before the fixture's machine, so the machine must let go of
  // it first.
  machine.setHost(nullptr);
  EXPECT_GE(machine.now(), releaseAt);
  EXPECT_LE(machine.now(), releaseAt + kPollStep);
}

TEST(MouseDriverAbsentTest, EveryServiceDoesNothingAndReportsZeros) {
  VirtualClock clock;
  Machine machine(clock);
  MouseDriver mouse(machine, false);
  EXPECT_EQ(mouse.reset(), 0);
  mouse.setHorizontalRange(10, 20);
  mouse.setVerticalRange(10, 20);
  mouse.setPosition(15, 15);
  mouse.move(5, 5);
  mouse.moveTo(100, 100);
  mouse.setButton(0, true);
  EXPECT_EQ(mouse.read(), (MouseStatus{0, 0, 0}));
  // The read above has used up the first look, so both polls below find nothing new and cost a
  // step each.
  const PitTime start = machine.now();
  EXPECT_EQ(mouse.read(), (MouseStatus{0, 0, 0}));
  EXPECT_EQ(mouse.readMotion(), (MotionCounters{0, 0}));
  EXPECT_EQ(machine.now(), start + 2 * kPollStep) << "polling a missing driver must not spin";
}

}  // namespace
}  // namespace wtp1::platform

// The puzzle clock: one second per change of bits 4..7 of the tick count's low byte, and its
// status box.
#include "engine/clock.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "compositor_fixture.hpp"

namespace wtp1::engine {
namespace {

class PuzzleClockTest : public testing::EngineTest {
 protected:
  // The tick is absolute, not a delay, so a case can name the exact low byte of the tick count at
  // which the clock is called.
  void atTick(std::int64_t tick) { pc.machine.waitUntil(tick * platform::kPitPerTick); }
};

TEST_F(PuzzleClockTest, CountsChangesOfTheTickGroupNotTicks) {
  struct Case {
    const char* what;
    std::uint8_t lastTickGroup;  // as the game before left it
    std::vector<std::int64_t> callTicks;
    int seconds;
  };
  // A call counts at most one second, when the group differs from the stored one. Calls at 16 and
  // 56 see groups 1 and 3 and count 2, though group 2 passed unseen. A call at 272 has low byte
  // 16, group 1 again, and counts nothing, while 271 has low byte 15, group 0, and counts.
  const std::vector<Case> cases = {
      {"within one group", 0, {0, 5, 15}, 0},
      {"one second per group", 0, {16, 20, 31, 32, 47, 48}, 3},
      {"every tick for 160 ticks", 0, {}, 10},
      {"first second after a reset comes early", 2, {40, 47, 48}, 1},
      {"an old group counts at the first call", 9, {3}, 1},
      {"a stall of 40 ticks loses seconds", 0, {16, 56}, 2},
      {"a stall of exactly 256 ticks counts nothing", 0, {16, 272}, 1},
      {"nor does one of 512", 0, {16, 528}, 1},
      {"a stall of 255 ticks counts one", 0, {16, 271}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play = PlayState{};
    resetForNewGame(play);
    play.lastTickGroup = c.lastTickGroup;
    // Rounds up to the next multiple of 256, so the moment lies ahead of the present and the
    // case's ticks give their groups directly: 300 becomes 512, and base + 16 is group 1.
    const std::int64_t base = pc.timer().ticks() / 256 * 256 + 256;  // a low byte of 0
    std::vector<std::int64_t> ticks = c.callTicks;
    // An empty list stands for a call at each tick from 1 to 160; the group changes at 16, 32 and
    // so on up to 160, which makes ten seconds.
    if (ticks.empty()) {
      for (std::int64_t t = 1; t <= 160; ++t) ticks.push_back(t);
    }
    for (const std::int64_t t : ticks) {
      atTick(base + t);
      AdvanceClock(engine);
    }
    EXPECT_EQ(play.clockMinutes * 60 + play.clockSeconds, c.seconds);
  }
}

TEST_F(PuzzleClockTest, SecondsCarryIntoMinutesAndNinetyNineEndsTheGame) {
  struct Case {
    std::uint8_t minutes, seconds, endFlag;
    std::uint8_t minutesAfter, secondsAfter, endFlagAfter;
  };
  for (const Case c :
       {Case{0, 0, 255, 0, 1, 255}, Case{0, 59, 255, 1, 0, 255}, Case{9, 59, 0, 10, 0, 0},
        Case{98, 58, 0, 98, 59, 0}, Case{98, 59, 0, 99, 0, 1}, Case{98, 59, 255, 99, 0, 1},
        Case{12, 34, 1, 12, 34, 1}}) {
    play.clockMinutes = c.minutes;
    play.clockSeconds = c.seconds;
    play.endFlag = c.endFlag;
    // Flipping the lowest bit makes the stored group differ from the present one, so the single
    // call below is due to count: at low byte 0x35 the group is 3 and 2 is stored.
    play.lastTickGroup = static_cast<std::uint8_t>(((pc.timer().ticks() & 0xFF) >> 4) ^ 1);
    const std::uint8_t group = play.lastTickGroup;
    AdvanceClock(engine);
    EXPECT_EQ(play.clockMinutes, c.minutesAfter) << int{c.minutes} << ":" << int{c.seconds};
    EXPECT_EQ(play.clockSeconds, c.secondsAfter);
    EXPECT_EQ(play.endFlag, c.endFlagAfter);
    if (c.endFlag == 1) {
      EXPECT_EQ(play.lastTickGroup, group) << "an ended game keeps nothing";
    }
  }
}

TEST_F(PuzzleClockTest, ShowsMinutesAndSecondsWithLeadingZerosInTheStatusBox) {
  struct Case {
    std::uint8_t minutes, seconds;
    std::string_view shown;
    std::uint8_t font;
    int rows;
  };
  for (const Case c : {Case{5, 7, "05:07", 1, 16}, Case{0, 0, "00:00", 8, 14},
                       Case{99, 0, "99:00", 11, 14}, Case{10, 59, "10:59", 3, 16}}) {
    SCOPED_TRACE(c.shown);
    paint([](int, int, int) { return std::uint8_t{0}; });
    play.clockMinutes = c.minutes;
    play.clockSeconds = c.seconds;
    draw.fontSelector = c.font;
    draw.drawPageOffset = display::kPage1;
    DrawClock(engine);
    EXPECT_TRUE(textExactly(display::kPage1, c.shown, c.rows, 264, 167));
    // Top and right edges of the box; the five characters inside it span x 264 to 303.
    for (int x = 259; x <= 308; ++x) EXPECT_TRUE(inked(display::kPage1, x, 165)) << x;
    for (int y = 165; y <= 184; ++y) EXPECT_TRUE(inked(display::kPage1, 308, y)) << y;
    EXPECT_FALSE(inked(display::kPage0, 259, 165)) << "only the page being drawn";
  }
}

TEST_F(PuzzleClockTest, NumberHelpHidesTheClockAndPauseReplacesIt) {
  paint([](int, int, int) { return std::uint8_t{0}; });
  draw.drawPageOffset = display::kPage0;
  play.playMode = 0x48;
  DrawClock(engine);
  // The area searched is wider than the box, which spans 259 to 308 by 165 to 184, so a shifted
  // clock would be found too.
  for (int y = 160; y < 190; ++y) {
    for (int x = 250; x < 320; ++x) ASSERT_FALSE(inked(display::kPage0, x, y)) << x << "," << y;
  }
  draw.fontSelector = 2;
  DrawPauseBox(engine);
  EXPECT_TRUE(textExactly(display::kPage0, "PAUSE", 16, 264, 167));
  EXPECT_TRUE(inked(display::kPage0, 259, 184));
}

}  // namespace
}  // namespace wtp1::engine

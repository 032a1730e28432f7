// The front ends' shared rules for handing input to the PC: once a tick, one change per button a
// tick, and motion scaled to mickeys with the fractions kept.
#include "host/input_policy.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace wtp1::host {
namespace {

using platform::kPitPerTick;

TEST(TickHandOverTest, BeginsOnceAtTheFirstTurnOfEachTick) {
  struct Turn {
    platform::PitTime now;
    bool begins;
  };
  const std::vector<Turn> turns = {
      {0, true},
      {kPitPerTick / 2, false},
      {kPitPerTick - 1, false},
      {kPitPerTick, true},
      {kPitPerTick + 1, false},
      {5 * kPitPerTick + 3, true},  // a long wait: the ticks it spanned bring one hand-over
      {5 * kPitPerTick + 4, false},
  };
  TickHandOver handOver;
  for (const Turn& turn : turns) {
    EXPECT_EQ(handOver.begins(turn.now), turn.begins) << "at " << turn.now;
  }
  EXPECT_EQ(handOver.tickStart(), 5 * kPitPerTick);
}

TEST(TickHandOverTest, EachButtonChangesOnceAHandOverAndAgainInTheNext) {
  TickHandOver handOver;
  ASSERT_TRUE(handOver.begins(0));
  EXPECT_TRUE(handOver.admitsButtonChange(0));
  EXPECT_TRUE(handOver.admitsButtonChange(1));  // the other button is not held up
  EXPECT_FALSE(handOver.admitsButtonChange(0));
  EXPECT_FALSE(handOver.admitsButtonChange(1));
  EXPECT_FALSE(handOver.begins(1));
  EXPECT_FALSE(handOver.admitsButtonChange(0));  // still the same tick
  ASSERT_TRUE(handOver.begins(kPitPerTick));
  EXPECT_TRUE(handOver.admitsButtonChange(0));
  EXPECT_TRUE(handOver.admitsButtonChange(1));
}

TEST(MickeyScaleTest, OneMickeyAPixelAcrossTwoDownWithTheFractionsKept) {
  struct Motion {
    double dx, dy;
    int mickeysX, mickeysY;
  };
  struct Case {
    const char* what;
    double width, height;
    std::vector<Motion> motions;
  };
  const std::vector<Case> cases = {
      {"the screen's own size", 320, 200, {{1, 1, 1, 2}, {-3, -2, -3, -4}}},
      {"four times as large, moved a pixel at a time",
       1280,
       800,
       {{1, 1, 0, 0}, {1, 1, 0, 1}, {1, 1, 0, 0}, {1, 1, 1, 1}}},
      {"the way back as the way out",
       1280,
       800,
       {{-1, -1, 0, 0}, {-1, -1, 0, -1}, {-1, -1, 0, 0}, {-1, -1, -1, -1}}},
      {"a fraction kept turns with the direction", 640, 400, {{1, 0, 0, 0}, {-1, 0, 0, 0}}},
      {"a picture not laid out yet", 0, 0, {{1, 1, 320, 400}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MickeyScale scale;
    for (const Motion& m : c.motions) {
      const auto [dx, dy] = scale.scale(m.dx, m.dy, c.width, c.height);
      EXPECT_EQ(dx, m.mickeysX);
      EXPECT_EQ(dy, m.mickeysY);
    }
  }
}

}  // namespace
}  // namespace wtp1::host

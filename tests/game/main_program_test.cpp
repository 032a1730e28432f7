#include "main/main_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "main/grids.hpp"
#include "main/shuffle.hpp"

namespace wtp1::game {
namespace {

TEST(GridTableTest, CountsMapToTheirGridsInLabelOrder) {
  struct Case {
    std::int16_t pieces, gridIndex;
    const char* label;
  };
  for (const Case c :
       {Case{9, 1, "3x3"}, Case{12, 2, "4x3"}, Case{16, 3, "4x4"}, Case{20, 4, "5x4"},
        Case{18, 5, "6x3"}, Case{24, 6, "6x4"}, Case{30, 7, "6x5"}, Case{36, 8, "6x6"},
        Case{32, 9, "8x4"}, Case{40, 10, "8x5"}, Case{48, 11, "8x6"}}) {
    EXPECT_EQ(gridIndexOf(c.pieces), c.gridIndex) << c.pieces;
    EXPECT_EQ(gridLabel(c.gridIndex), c.label);
    const Grid& g = kGrids[static_cast<std::size_t>(c.gridIndex - 1)];
    EXPECT_EQ(g.columns * g.rows, c.pieces);
  }
  for (std::int16_t other : {0, 10, 47, 49, -9}) EXPECT_FALSE(gridIndexOf(other)) << other;
  EXPECT_EQ(gridLabel(0), "");
  EXPECT_EQ(gridLabel(12), "");
}

TEST(ShuffleTest, AppliesNTranspositionsFirstIndexFirst) {
  for (std::int16_t n : {9, 12, 16, 20, 18, 24, 30, 36, 32, 40, 48}) {
    std::array<std::int16_t, kMaxPieces> perm;
    perm.fill(-1);
    Random random(1234);
    ShuffleTiles(n, perm, random);
    // Replaying the same draws by hand gives the same start position.
    Random replay(1234);
    std::array<std::int16_t, kMaxPieces> expected;
    std::iota(expected.begin(), expected.begin() + n, 0);
    for (int i = 0; i < n; ++i) {
      const auto a = static_cast<std::size_t>(replay.next() * n);
      const auto b = static_cast<std::size_t>(replay.next() * n);
      std::swap(expected[a], expected[b]);
    }
    EXPECT_TRUE(std::equal(perm.begin(), perm.begin() + n, expected.begin())) << n;
    std::set<std::int16_t> values(perm.begin(), perm.begin() + n);
    EXPECT_EQ(values.size(), static_cast<std::size_t>(n)) << "a permutation of 0.." << n - 1;
    EXPECT_EQ(*values.begin(), 0);
    EXPECT_EQ(*values.rbegin(), n - 1);
    EXPECT_TRUE(std::all_of(perm.begin() + n, perm.end(), [](std::int16_t v) { return v == -1; }))
        << "slots beyond the grid stay untouched";
  }
}

TEST(ShuffleTest, TheSameSeedGivesTheSameGameAndOthersDiffer) {
  std::array<std::int16_t, kMaxPieces> a{}, b{}, c{};
  Random r1(7), r2(7), r3(8);
  ShuffleTiles(48, a, r1);
  ShuffleTiles(48, b, r2);
  ShuffleTiles(48, c, r3);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(RandomTest, StaysInTheUnitInterval) {
  Random random(99);
  for (int i = 0; i < 100000; ++i) {
    const double v = random.next();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
}

TEST(PlayKeysTest, OnlyTheWholeWordCounts) {
  struct Case {
    std::int16_t command;
    PlayKeyAction action;
  };
  for (const Case c : {Case{13, PlayKeyAction::SelectionSound}, Case{27, PlayKeyAction::Quit},
                       Case{32, PlayKeyAction::NormalPlay}, Case{72, PlayKeyAction::NumberHelp},
                       Case{80, PlayKeyAction::Pause}, Case{104, PlayKeyAction::None},
                       Case{112, PlayKeyAction::None}, Case{59 * 256, PlayKeyAction::GameMenu},
                       Case{59, PlayKeyAction::None}, Case{0, PlayKeyAction::None},
                       Case{72 * 256, PlayKeyAction::None}, Case{80 * 256, PlayKeyAction::None},
                       Case{60 * 256, PlayKeyAction::None}}) {
    EXPECT_EQ(playKeyAction(c.command), c.action) << c.command;
  }
}

}  // namespace
}  // namespace wtp1::game

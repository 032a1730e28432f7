/*
 * Checks the grid table, the tile shuffle with its random source, the mapping of play keys and the
 * loop that shows the solution. The first tests call plain functions and compare the results with
 * tables or with a replay of the same random draws. The loop test runs on a PC built by the game
 * fixture, where a host hook types a key in the middle of a frame.
 */
#include "main/main_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "flow/grids.hpp"
#include "game_test_support.hpp"
#include "main/shuffle.hpp"
#include "platform/scancodes.hpp"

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
    // Grid indices count from 1, so index 11, for 48 pieces, reads kGrids[10]. Indices 0 and 12
    // lie just outside the table and have an empty label.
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
    // No tile number is negative, so -1 marks the slots the shuffle must not write for a smaller
    // grid.
    perm.fill(-1);
    Random random(1234);
    ShuffleTiles(n, perm, random);
    // Replaying the same draws by hand gives the same start position.
    Random replay(1234);
    std::array<std::int16_t, kMaxPieces> expected;
    std::iota(expected.begin(), expected.begin() + n, 0);
    // Every swap takes two draws, so n tiles use up 2n; one draw more or less would shift all
    // later swaps. A draw of 0.5 with 9 tiles gives 4.5, cut to index 4.
    for (int i = 0; i < n; ++i) {
      const auto a = static_cast<std::size_t>(replay.next() * n);
      const auto b = static_cast<std::size_t>(replay.next() * n);
      std::swap(expected[a], expected[b]);
    }
    EXPECT_TRUE(std::equal(perm.begin(), perm.begin() + n, expected.begin())) << n;
    // A set drops duplicates: n different values from 0 to n - 1 can only be a permutation.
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
    // The bound is strict because the shuffle turns a draw into an index with next() * n; a draw
    // of 1.0 would give n, one past the last tile.
    ASSERT_LT(v, 1.0);
  }
}

TEST(PlayKeysTest, OnlyTheWholeWordCounts) {
  struct Case {
    std::int16_t command;
    PlayKeyAction action;
  };
  // The word is compared whole: 59 * 256 opens the game menu while plain 59 does nothing, and 72
  // counts while 72 * 256 does not. Lower-case letters, such as 104 for 'h', are not folded to
  // upper case.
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

// Types a key once the screen has been drawn to again: in a frame loop that is the moment after
// the frame's own key read, before the page is shown.
class KeyAfterDrawing final : public platform::HostHooks {
 public:
  // Remembers how far drawing has got, so construct it after any set-up that draws; otherwise that
  // drawing would already trigger the key.
  KeyAfterDrawing(platform::Pc& pc, std::uint8_t scanCode) : pc_(pc), scanCode_(scanCode) {
    generation_ = pc.vga.generation();
  }
  void service(platform::PitTime /*now*/) override {
    if (typed_ || pc_.vga.generation() == generation_) return;
    // Pressed and released at once, so the key waits in the buffer and is not held down.
    pc_.keyboard.press(scanCode_, false);
    pc_.keyboard.release(scanCode_, false);
    typed_ = true;
  }
  bool typed() const { return typed_; }

 private:
  platform::Pc& pc_;
  std::uint8_t scanCode_;
  std::uint64_t generation_ = 0;
  bool typed_ = false;
};

class SolutionLoopTest : public test::GameFixture {};

// After showing each frame the solution loop reads a key of its own: Esc gives 10, Enter 30, so
// a key typed while the frame was being shown ends the loop with that frame.
TEST_F(SolutionLoopTest, EscOrEnterTypedWhileAFrameIsShownEndItWithThatFrame) {
  struct Case {
    const char* name;
    std::uint8_t scanCode;
    std::int16_t endCode;
    std::int16_t command;
  };
  for (const Case c :
       {Case{"Esc after a solved game", platform::scan::kEsc, cmd::Solved, cmd::Quit},
        Case{"Enter after a solved game", platform::scan::kEnter, cmd::Solved, cmd::Continue},
        Case{"Esc after the time ran out", platform::scan::kEsc, cmd::TimeOver, cmd::Quit},
        Case{"Enter after the time ran out", platform::scan::kEnter, cmd::TimeOver,
             cmd::Continue}}) {
    SCOPED_TRACE(c.name);
    game_.reset();  // a new game over a new PC for each case
    start();
    KeyAfterDrawing host(*pc_, c.scanCode);
    pc_->machine.setHost(&host);
    GameState& s = game_->state;
    s.command = c.endCode;
    s.pageFlag = 0;
    SolutionLoop(*game_);
    // The host is local to this pass and the machine outlives it, so it is detached before it goes
    // out of scope.
    pc_->machine.setHost(nullptr);
    EXPECT_TRUE(host.typed());
    EXPECT_EQ(s.command, c.command);
    EXPECT_EQ(s.pageFlag, 1) << "one frame drawn and shown, no other";
    EXPECT_EQ(pc_->vga.displayStart(), 16000) << "the frame drawn into page 1 is shown";
  }
}

}  // namespace
}  // namespace wtp1::game

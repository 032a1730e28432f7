/*
 * Checks the help pages by what ends up on the screen, reading the page number back from video
 * memory. BrowseHelp keeps control until a key ends it, so keys and checks are queued in the
 * feeder first and run while the browser waits; calling browse() before queueing would leave it
 * without input.
 */
#include "engine/help_pages.hpp"

#include "flow/help_flow.hpp"
#include "game_test_support.hpp"
#include "platform/fonts.hpp"

namespace wtp1::engine {
namespace {

using test::digitKey;

class HelpPagesTest : public test::GameFixture {
 protected:
  // Which page the screen shows: its footer's digit, read back through the glyphs drawn.
  int shownPage() {
    for (int page = 1; page <= kHelpPages; ++page) {
      bool same = true;
      const auto rows = platform::glyphRows(static_cast<std::uint8_t>('0' + page), 16);
      for (int r = 0; r < 16 && same; ++r) {
        for (int b = 0; b < 8 && same; ++b) {
          const bool set = (rows[r] & (0x80 >> b)) != 0;
          same = (pixel(56 + b, 179 + r) == 252) == set;
        }
      }
      if (same) return page;
    }
    return 0;
  }
  void browse() {
    game::GameHelpFlow flow{*game_};
    BrowseHelp(game_->engine, flow);
  }
  void expectShown(int page) {
    feeder_->check([this, page] { EXPECT_EQ(shownPage(), page); });
  }
  // Queued like a key, so the wipe happens between two steps of the browser and not before it
  // starts.
  void clearScreen() {
    feeder_->check([this] { game_->display.ScreenTransition(3); });
  }
};

TEST_F(HelpPagesTest, PagingWrapsAndNumbersGoStraightToTheirPage) {
  blankPicture("wasser.bmp");
  start();
  game_->state.menuItem = game::menu::Puzzle;
  expectShown(1);
  feeder_->key(test::kUp);
  expectShown(7);
  feeder_->key(test::kDown);
  expectShown(1);
  feeder_->key(digitKey(5));
  expectShown(5);
  feeder_->key(test::kPgDn);
  expectShown(6);
  // Page 6 is still on the screen here. Without the wipe its footer would be read again, and a key
  // that draws nothing could not be told from one that redraws.
  clearScreen();
  feeder_->key(digitKey(9));  // no such page: nothing is drawn
  expectShown(0);
  feeder_->key(test::kUp);  // 8, still nothing
  expectShown(0);
  feeder_->key(test::kUp);
  expectShown(7);
  // This key makes BrowseHelp return, so it has to be the last one queued.
  feeder_->key(digitKey(0));
  browse();
  EXPECT_TRUE(feeder_->done());
  EXPECT_EQ(game_->state.menuItem, game::menu::Puzzle) << "restored";
  EXPECT_EQ(game_->draw.fgColour, 252);
  EXPECT_EQ(game_->state.lastSound, 2);
}

TEST_F(HelpPagesTest, EscEndsTheProgramFromAnyPage) {
  start();
  feeder_->keys({digitKey(3), test::kEsc});
  try {
    browse();
    FAIL() << "Esc ends the program";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(game_->state.lastSound, 9);
  }
}

TEST_F(HelpPagesTest, LinesStartWhereTheyShouldAndStayOnTheScreen) {
  start();
  for (std::int16_t page = 1; page <= kHelpPages; ++page) {
    game_->display.ScreenTransition(3);
    ShowHelpPage(game_->engine, page);
    // The heading at y 5 in 252, the first body line 26 rows lower in 244.
    bool heading = false, body = false, beyond = false;
    for (int x = 8; x < 320; ++x) {
      for (int y = 5; y < 21; ++y) heading = heading || pixel(x, y) == 252;
      for (int y = 31; y < 47; ++y) body = body || pixel(x, y) == 244;
    }
    // Columns 312 and 319 are the first and last of the fortieth 8-pixel cell, so a glyph starting
    // there is likely to touch one of them.
    for (int y = 0; y < 200; ++y) beyond = beyond || pixel(312, y) != 0 || pixel(319, y) != 0;
    EXPECT_TRUE(heading && body) << page;
    EXPECT_FALSE(beyond) << "page " << page << " reaches past x 311";
  }
}

}  // namespace
}  // namespace wtp1::engine

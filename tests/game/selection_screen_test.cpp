/*
 * Drives SelectAnimation with scripted keys and checks paging, typed numbers, sounds, menu items
 * and the resulting animPath. The tests that run the screen first queue keys and checks on feeder_
 * in the order they are to happen, then call SelectAnimation, which works through the queue. A
 * script has to end with a key that leaves the screen: Enter on a valid number, or Esc, which
 * throws platform::ProgramEnd. Queued checks see game_->state between two keys, while lines after
 * the call see the final result.
 */
#include "selection/selection_screen.hpp"

#include <algorithm>
#include <string>

#include "game_test_support.hpp"
#include "sound/sound_effects.hpp"

namespace wtp1::selection {
namespace {

using test::digitKey;
using test::kDown;
using test::kEnter;
using test::kUp;

class SelectionTest : public test::GameFixture {
 protected:
  // Fills C:\ANIM with F001.FLI, F002.FLI and so on, then sets folder and count in the state by
  // hand, once start has been called.
  void folderWith(int entries) {
    for (int i = 1; i <= entries; ++i) {
      const std::string number = std::to_string(i);
      // Numbers are padded to three digits: 7 gets two zeros and becomes F007. The min keeps the
      // unsigned subtraction from wrapping when a number has more than three digits.
      file('C', "ANIM/F" + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number +
                    ".FLI");
    }
    start();
    game::GameState& s = game_->state;
    s.animFolder = "C:\\ANIM";
    s.animCount = static_cast<std::int16_t>(entries);
  }
  // The numbers of the entries on the page shown at that moment.
  void expectPage(int first, int last) {
    // listNext is one past the last entry, so page 1 to 30 has listNext 31, and an empty page has
    // listNext equal to pageFirst.
    feeder_->check([this, first, last] {
      EXPECT_EQ(game_->state.pageFirst, first);
      EXPECT_EQ(game_->state.listNext, last + 1);
    });
  }
  void choose(std::initializer_list<int> digits) {
    for (int d : digits) feeder_->key(digitKey(d));
    feeder_->key(kEnter);
  }
};

TEST_F(SelectionTest, PagesOfFortyFiveEntriesWrapBothWays) {
  folderWith(45);
  expectPage(1, 30);
  feeder_->key(kDown);
  expectPage(31, 45);
  feeder_->key(kDown);
  expectPage(1, 30);
  feeder_->key(kUp);
  expectPage(31, 45);
  // Back to entries 1 to 30, since 7 has to be on the page shown when it is typed.
  feeder_->key(kDown);
  choose({7});
  SelectAnimation(*game_);
  EXPECT_TRUE(feeder_->done());
  // The path's 16 characters, a zero byte and the number in a field of four make 21. The length is
  // given because a string built from the literal alone would stop at the zero byte.
  EXPECT_EQ(game_->state.animPath, std::string("C:\\ANIM\\F007.FLI\0   7", 21));
}

TEST_F(SelectionTest, SixtyEntriesShowAnEmptyPageBeforeTheFirstAgain) {
  folderWith(60);
  feeder_->keys({kDown, kDown});
  expectPage(61, 60);  // a page without entries
  feeder_->key(kDown);
  expectPage(1, 30);
  // Up from the first page goes to 31, passing over the empty page that Down does stop at.
  feeder_->key(kUp);
  expectPage(31, 60);
  choose({6, 0});
  SelectAnimation(*game_);
  EXPECT_TRUE(feeder_->done());
  EXPECT_EQ(game_->state.animPath, std::string("C:\\ANIM\\F060.FLI\0  60", 21));
}

TEST_F(SelectionTest, TypedDigitsLightUpTheirPrefixAndTheMatchInFull) {
  folderWith(30);
  feeder_->key(digitKey(1));
  feeder_->check([this] {
    EXPECT_EQ(game_->state.typedNumber, "1");
    EXPECT_EQ(game_->state.markedNumber, 1);
  });
  feeder_->key(digitKey(5));
  feeder_->check([this] {
    EXPECT_EQ(game_->state.typedNumber, "15");
    EXPECT_EQ(game_->state.markedNumber, 15);
  });
  feeder_->key(digitKey(4));  // 154 is beyond the page: the last digit alone
  feeder_->check([this] {
    EXPECT_EQ(game_->state.typedNumber, "4");
    EXPECT_EQ(game_->state.markedNumber, 4);
  });
  feeder_->key(test::kBackspace);
  feeder_->check([this] { EXPECT_EQ(game_->state.markedNumber, 0); });
  choose({2});
  SelectAnimation(*game_);
  EXPECT_EQ(game_->state.animPath.substr(0, 16), "C:\\ANIM\\F002.FLI");
}

TEST_F(SelectionTest, ZeroPicksARandomEntryOfThePage) {
  folderWith(45);
  feeder_->key(kDown);
  feeder_->key(digitKey(0));
  int picked = 0;
  // picked is filled while SelectAnimation runs, before the queued Enter; the capture by reference
  // needs the local to outlive that call.
  feeder_->check([this, &picked] {
    picked = std::stoi(game_->state.typedNumber);
    EXPECT_EQ(game_->state.markedNumber, picked);
  });
  feeder_->key(kEnter);
  SelectAnimation(*game_);
  EXPECT_GE(picked, 31);
  EXPECT_LE(picked, 45);
  EXPECT_EQ(game_->state.animPath.substr(16), std::string("\0  ", 3) + std::to_string(picked));
}

TEST_F(SelectionTest, EnterIsRefusedWithoutAValidNumber) {
  folderWith(3);
  feeder_->key(kEnter);  // nothing typed
  feeder_->check([this] { EXPECT_EQ(game_->state.lastSound, 12); });
  feeder_->key(digitKey(0));
  feeder_->key(digitKey(0));
  feeder_->check([this] { EXPECT_NE(game_->state.typedNumber, "0") << "0 became an entry"; });
  // Whatever number from 1 to 3 a zero left behind, adding the digit 3 makes 13 or more, beyond
  // the page, so 3 then stands alone.
  choose({3});
  SelectAnimation(*game_);
  EXPECT_EQ(game_->state.animPath.substr(0, 16), "C:\\ANIM\\F003.FLI");
}

TEST_F(SelectionTest, ZeroOnAnEmptyListDoesNotHang) {
  start();
  game_->state.animFolder = "C:\\NONE";
  game_->state.animCount = 0;
  feeder_->key(digitKey(0));
  feeder_->check([this] { EXPECT_EQ(game_->state.typedNumber, ""); });
  feeder_->key(kEnter);
  feeder_->check([this] { EXPECT_EQ(game_->state.lastSound, 12); });
  feeder_->key(test::kEsc);
  try {
    SelectAnimation(*game_);
    FAIL() << "Esc ends the program";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
}

TEST_F(SelectionTest, AfterTheHelpPagesTheSameListPageComesBack) {
  folderWith(45);
  blankPicture("wasser.bmp");
  feeder_->key(kDown);
  expectPage(31, 45);
  feeder_->key({0x23});  // H
  feeder_->check([this] { EXPECT_EQ(game_->state.menuItem, game::menu::Help); });
  // This 0 is answered by the help and not as a random pick: the list returns with page 31 to 45
  // and Preview as the menu item.
  feeder_->key(digitKey(0));
  expectPage(31, 45);
  feeder_->check([this] { EXPECT_EQ(game_->state.menuItem, game::menu::Preview); });
  feeder_->key({0x19});  // P: the choice leads to the set-up page
  // The first 3 is no entry of this page but begins 31 to 39, and the second completes 33.
  choose({3, 3});
  SelectAnimation(*game_);
  EXPECT_TRUE(feeder_->done());
  EXPECT_EQ(game_->state.menuItem, game::menu::Puzzle);
  EXPECT_EQ(game_->state.animPath.substr(0, 16), "C:\\ANIM\\F033.FLI");
}

// Each key's sound comes with its own action, and a key that does nothing sounds nothing.
TEST_F(SelectionTest, EachKeySoundsWithItsAction) {
  namespace effect = sound::effect;
  struct Step {
    const char* what;
    test::KeyFeeder::Key key;
    std::int16_t sound;
    std::int16_t menuItem;
    const char* typed;
  };
  constexpr test::KeyFeeder::Key kP{0x19};
  constexpr test::KeyFeeder::Key kV{0x2F};
  // The steps run in order on one screen, so each expectation includes what earlier steps left.
  // lastSound keeps its value when a key is silent; V is pressed again to set it to kFeder, so
  // that a Backspace with nothing typed would show up if it sounded kPlop.
  const std::vector<Step> steps = {
      {"P", kP, effect::kOkieDoke, game::menu::Puzzle, ""},
      {"a digit", digitKey(1), effect::kPlop, game::menu::Puzzle, "1"},
      {"V", kV, effect::kFeder, game::menu::Preview, "1"},
      {"Backspace", test::kBackspace, effect::kPlop, game::menu::Preview, ""},
      {"V again", kV, effect::kFeder, game::menu::Preview, ""},
      {"Backspace with nothing typed", test::kBackspace, effect::kFeder, game::menu::Preview, ""},
      {"Down", kDown, effect::kPlop, game::menu::Preview, ""},
  };
  folderWith(3);
  for (const Step& step : steps) {
    feeder_->key(step.key);
    feeder_->check([this, step] {
      SCOPED_TRACE(step.what);
      EXPECT_EQ(game_->state.lastSound, step.sound);
      EXPECT_EQ(game_->state.menuItem, step.menuItem);
      EXPECT_EQ(game_->state.typedNumber, step.typed);
    });
  }
  feeder_->key(test::kEsc);
  EXPECT_THROW(SelectAnimation(*game_), platform::ProgramEnd);
  EXPECT_TRUE(feeder_->done());
  EXPECT_EQ(game_->state.lastSound, effect::kGoodbye);
  EXPECT_EQ(game_->state.menuItem, game::menu::Escape);
}

TEST_F(SelectionTest, TheNumberFieldIsRightAligned) {
  // The field is four wide: 12 gets two spaces in front, 1000 fills it.
  for (const auto& [n, field] : std::vector<std::pair<int, std::string>>{{5, "   5"},
                                                                         {12, "  12"},
                                                                         {123, " 123"},
                                                                         {999, " 999"},
                                                                         {1000, "1000"},
                                                                         {9999, "9999"}}) {
    EXPECT_EQ(numberField(n), field) << n;
  }
}

}  // namespace
}  // namespace wtp1::selection

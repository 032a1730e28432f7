// The end picture: the whole animation band with the final time, the time-over lines, and the
// keys and button that leave it.
#include "engine/end_picture.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "compositor_fixture.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::engine {
namespace {

using platform::scan::kA;
using platform::scan::kEnter;
using platform::scan::kEsc;

class EndPictureTest : public testing::EngineTest {
 protected:
  // Draws once and returns the page that was hidden before the call. The flag must be read first,
  // because drawing flips it: with flag 1 the picture goes to page 0, otherwise to page 1.
  std::uint16_t drawEnd() {
    const std::int16_t before = pageFlag;
    choice = DrawEndPicture(engine, pageFlag, command);
    return before == 1 ? display::kPage0 : display::kPage1;
  }
  EndChoice choice = EndChoice::Stay;
  // Clears the pages to colour 0, so that ink found afterwards was drawn by the end picture.
  void blank() {
    paint([](int, int, int) { return std::uint8_t{0}; });
  }
  // Both row limits are included, and the search stops at the first inked pixel.
  bool inkInRows(std::uint16_t page, int first, int last) const {
    for (int y = first; y <= last; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (inked(page, x, y)) return true;
      }
    }
    return false;
  }
};

TEST_F(EndPictureTest, ShowsTheWholeBandWithTheClockInTheHiddenPage) {
  constexpr std::uint8_t kUntouched = 222;
  // The work page gets a pattern that depends on the position, the two other pages a flat marker.
  // A copied pixel can thus be told from one left alone, and a shifted copy shows up.
  paint([](int x, int y, int page) {
    return page == 2 ? workPattern(x, y) : std::uint8_t{kUntouched};
  });
  play.clockMinutes = 12;
  play.clockSeconds = 3;
  draw.fontSelector = 11;
  command = cmd::Solved;
  const std::uint16_t page = drawEnd();
  EXPECT_EQ(page, display::kPage1);
  EXPECT_EQ(pageFlag, 1);
  EXPECT_EQ(choice, EndChoice::Stay) << "no input: the picture stays";
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool band = y >= 10 && y < 190;
      const bool box = x >= 259 && x <= 308 && y >= 165 && y <= 184;
      // Ink is allowed only inside the clock's box; the pixels between its strokes must still show
      // the copied pattern.
      if (box && inked(page, x, y)) continue;
      ASSERT_EQ(pixel(page, x, y), band ? workPattern(x, y) : kUntouched) << x << "," << y;
      ASSERT_EQ(pixel(display::kPage0, x, y), kUntouched) << "the shown page";
    }
  }
  // The clock reads 12:03 in five characters of 8 pixels, so the last digit stands at 264 + 4 * 8
  // = 296.
  EXPECT_TRUE(glyphAt(page, '1', 14, 264, 167));
  EXPECT_TRUE(glyphAt(page, '3', 14, 296, 167));
  // The second call draws into the other page and brings the flag back to 0.
  EXPECT_EQ(drawEnd(), display::kPage0);
  EXPECT_EQ(pageFlag, 0);
  EXPECT_EQ(pc.vga.graphics(platform::Vga::kGraphicsMode) & 3, 0) << "normal writes again";
  EXPECT_EQ(pc.vga.sequencer(platform::Vga::kMapMask), 0x0F);
}

TEST_F(EndPictureTest, TimeOverAddsFourLinesInCodePage437) {
  struct Case {
    std::int16_t command;
    std::uint8_t font;
    int rows;
    bool lines;
  };
  // 0x105 has the low byte 5 and shows the lines too, so the high byte of the command is ignored.
  // Font 11 is 14 rows high, fonts 1 and 3 are 16.
  for (const Case c : {Case{5, 11, 14, true}, Case{5, 1, 16, true}, Case{0x105, 3, 16, true},
                       Case{4, 1, 16, false}}) {
    SCOPED_TRACE(c.command);
    blank();
    play.clockMinutes = 99;
    play.clockSeconds = 0;
    draw.fontSelector = c.font;
    command = c.command;
    const std::uint16_t page = drawEnd();
    if (c.lines) {
      // The escapes are the code page 437 bytes for ä and ö. The text lines start 20 rows apart,
      // at 60, 80, 100 and 120.
      EXPECT_TRUE(textExactly(page, "Das hier w\x84re die L\x94sung gewesen!", c.rows, 24, 60));
      EXPECT_FALSE(inkInRows(page, 80, 99)) << "the second line is a space";
      EXPECT_TRUE(textExactly(page, "*  Nur keine Panik, denn ...", c.rows, 24, 100));
      EXPECT_TRUE(textExactly(page, "*  in der Ruhe liegt die Kraft.", c.rows, 24, 120));
    } else {
      // The search ends at row 160, above the clock, whose digits start at row 167 and would count
      // as ink.
      EXPECT_FALSE(inkInRows(page, 10, 160)) << "a solved game shows no text";
    }
    EXPECT_TRUE(glyphAt(page, '9', c.rows, 264, 167)) << "the final time";
  }
}

TEST_F(EndPictureTest, LeftButtonOrEnterContinuesAndEscQuits) {
  struct Case {
    const char* what;
    std::int16_t command;
    bool left, right;
    std::uint8_t key;  // 0: none
    EndChoice result;
  };
  using enum EndChoice;
  // The left button counts only while the right one is up, and it is looked at before the keys, so
  // it wins over Esc.
  for (const Case c :
       {Case{"nothing", 5, false, false, 0, Stay}, Case{"left button", 4, true, false, 0, Continue},
        Case{"Enter", 5, false, false, kEnter, Continue}, Case{"Esc", 4, false, false, kEsc, Quit},
        Case{"right button", 5, false, true, 0, Stay}, Case{"both buttons", 4, true, true, 0, Stay},
        Case{"another key", 4, false, false, kA, Stay},
        Case{"left button before Esc", 5, true, false, kEsc, Continue}}) {
    SCOPED_TRACE(c.what);
    command = c.command;
    // The left button alone needs a timed release, because the picture waits for it to be let go.
    // The other combinations are not waited for and can stay set.
    if (c.left && !c.right) {
      holdLeftButtonFor(platform::pitFromMilliseconds(20));
    } else {
      pc.mouse.setButton(0, c.left);
      pc.mouse.setButton(1, c.right);
    }
    if (c.key != 0) tapKey(c.key);
    drawEnd();
    EXPECT_EQ(choice, c.result);
    EXPECT_FALSE(hooks.pending()) << "a held left button is waited for";
    pc.mouse.setButton(0, false);
    pc.mouse.setButton(1, false);
  }
}

TEST_F(EndPictureTest, WaitsWhileEnterOrEscIsStillDown) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> held;  // pressed in this order, let go later
    EndChoice result;
    bool waits;
  };
  // Only the newest key decides whether the call waits: with Enter and then A held, Enter still
  // gives Continue, but the call returns at once.
  const std::vector<Case> cases = {
      {"Enter", {kEnter}, EndChoice::Continue, true},
      {"Esc", {kEsc}, EndChoice::Quit, true},
      // the port shows the newest key
      {"Enter, then another key", {kEnter, kA}, EndChoice::Continue, false},
      {"another key", {kA}, EndChoice::Stay, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    command = cmd::Solved;
    for (const std::uint8_t key : c.held) pc.keyboard.press(key, false);
    const platform::PitTime release = pc.machine.now() + platform::pitFromMilliseconds(500);
    // The callback owns a copy of the key list. It runs during the wait inside the draw call or,
    // where there is no wait, in waitUntil below.
    hooks.schedule(release, [this, keys = c.held] {
      for (const std::uint8_t key : keys) pc.keyboard.release(key, false);
    });
    drawEnd();
    EXPECT_EQ(choice, c.result);
    // If the release is no longer pending, the draw call let time run up to it, which means it
    // waited for the key.
    EXPECT_EQ(!hooks.pending(), c.waits);
    EXPECT_EQ(pc.machine.now() >= release, c.waits);
    // Without this the keys would still be down when the next case starts.
    if (hooks.pending()) pc.machine.waitUntil(release);
    ASSERT_FALSE(pc.keyboard.anyKeyHeld());
  }
}

}  // namespace
}  // namespace wtp1::engine

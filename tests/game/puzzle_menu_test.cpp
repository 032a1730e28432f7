/*
 * Drives the puzzle menu one call at a time on an emulated PC and judges it by the flow word it
 * returns, the pixels on the screen and the menu state. The fixture feeds keys and mouse motion in
 * before a call, while a scripted host acts during a call, for instance to let go of a button the
 * menu is waiting on. A test first opens a page by its number and then makes further calls with no
 * page, which go on with the one that is open. All times are virtual, so long waits cost no real
 * time.
 */
#include "engine/puzzle_menu.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

#include "display/display.hpp"
#include "engine/puzzle_menu_settings.hpp"
#include "platform/fonts.hpp"
#include "platform/scancodes.hpp"
#include "support/engine_rig.hpp"
#include "support/vga_pixel.hpp"

namespace wtp1::engine {
namespace {

namespace scan = platform::scan;
using platform::PitTime;

constexpr std::uint8_t kInk = 77;  // the colour the player picked from the animation palette
constexpr PitTime kMs = platform::pitFromMilliseconds(1);

// Runs scripted input at given moments of virtual time, and lets go of everything held when a
// wait goes on far too long, so a menu that waits wrongly fails instead of hanging.
class ScriptedHost final : public platform::HostHooks {
 public:
  explicit ScriptedHost(platform::Pc& pc) : pc_(pc) {}

  // The time is a moment on the virtual clock, not a delay, so callers add clock.now(). An action
  // must not call at() itself: service() is walking the vector then, and growing it would
  // invalidate that loop.
  void at(PitTime t, std::function<void()> action) { events_.push_back({t, std::move(action)}); }
  void setGuard(PitTime t) { guard_ = t; }

  // Due events run in the order they were added, not by time. Each is marked done before its
  // action runs, so an action that leads back into service() cannot start it again.
  void service(PitTime now) override {
    for (Event& e : events_) {
      if (!e.done && e.time <= now) {
        e.done = true;
        e.action();
      }
    }
    if (now > guard_ && !guardFired_) {
      // Fires once. The test has failed by now; letting go of the left button, Enter and Esc gives
      // the menu the release it waits for, so the call can still return.
      guardFired_ = true;
      ADD_FAILURE() << "still waiting at " << now / kMs << " ms";
      pc_.mouse.setButton(0, false);
      pc_.keyboard.release(scan::kEnter, false);
      pc_.keyboard.release(scan::kEsc, false);
    }
  }
  // Gives the earliest moment after now at which service() has work: the next pending event or the
  // guard. With the guard at 20000 ms and a release due at 700 ms, it is 700 ms. Once both are
  // past it is kPitNever.
  PitTime nextDeadline(PitTime now) const override {
    PitTime next = guard_ > now ? guard_ : platform::kPitNever;
    for (const Event& e : events_) {
      if (!e.done && e.time > now) next = std::min(next, e.time);
    }
    return next;
  }

 private:
  struct Event {
    PitTime time;
    std::function<void()> action;
    bool done = false;
  };
  platform::Pc& pc_;
  std::vector<Event> events_;
  // A moment on the virtual clock, shared by all waits of a test, not a limit for each single
  // wait.
  PitTime guard_ = 20'000 * kMs;
  bool guardFired_ = false;
};

// Bytes beyond the record are cut off and missing ones stay zero, so an empty view gives an
// all-zero record. The records hold zero bytes inside, which is why they come as views with an
// explicit length.
media::NameRecord nameRecordOf(std::string_view bytes) {
  media::NameRecord r{};
  for (std::size_t i = 0; i < bytes.size() && i < r.size(); ++i) {
    r[i] = static_cast<std::uint8_t>(bytes[i]);
  }
  return r;
}

// The animation C:\ANIM\KATZE.FLI, number 12, as the player keeps it.
constexpr std::string_view kKatze{"NIM\\KATZE.FLI\0  12\0\0!", 21};

class PuzzleMenuTest : public ::testing::Test, protected test::EngineRig {
 protected:
  PuzzleMenuTest() : host(pc) {
    // With both colours alike, text painted on bgColour would come out as a solid block of kInk.
    // textAt() expects 0 behind the glyphs, so it catches that.
    draw.fgColour = draw.bgColour = kInk;
    name = nameRecordOf(kKatze);
    // The host is built from pc, which exists by now because base classes are constructed before
    // members.
    pc.machine.setHost(&host);
  }

  std::uint8_t pixel(int x, int y) const { return test::planarPixel(pc.vga, x, y); }
  // Writes one pixel in the planar layout, where four neighbouring pixels share an address and the
  // map mask picks the plane. Pixel (5, 2) goes to plane 1, mask 2, at page + 2 * 80 + 1 = page +
  // 161. The mask stays on that plane afterwards, so the menu has to set its own before it draws.
  void plot(std::uint16_t page, int x, int y, std::uint8_t colour) {
    pc.vga.outWord(platform::Vga::kSequencerIndexPort,
                   static_cast<std::uint16_t>((1 << (x & 3)) << 8 | platform::Vga::kMapMask));
    pc.vga.writeMemory(static_cast<std::uint16_t>(page + y * 80 + x / 4), colour);
  }
  void fillWorkPage(const std::function<std::uint8_t(int, int)>& colourAt) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) plot(display::kWorkPage, x, y, colourAt(x, y));
    }
  }

  // One call as the menu loop makes it, opening the page a non-zero flow word names; the result
  // as the flow word carries it.
  std::int16_t frame(std::int16_t command = 0) {
    return FlowWord(PuzzleMenu(engine, MenuPageOf(command)));
  }
  // The opening call is already a whole frame with all its work, not just a change of page; the
  // clock test relies on that.
  std::int16_t open(int page) { return frame(static_cast<std::int16_t>(page)); }

  // A key pressed and let go before the frame: it waits in the buffer.
  void tap(std::uint8_t code, bool extended = false) {
    pc.keyboard.press(code, extended);
    pc.keyboard.release(code, extended);
  }
  std::int16_t frameWithKey(std::uint8_t code, bool extended = false) {
    tap(code, extended);
    return frame();
  }
  std::int16_t frameWithMotion(int dy) {
    pc.mouse.move(0, dy);
    return frame();
  }

  // The glyph in its 8 x 16 cell, in kInk on the cleared screen (or on the given background).
  ::testing::AssertionResult glyphAt(std::uint8_t ch, int x, int y, std::uint8_t fg = kInk,
                                     std::uint8_t bg = 0) const {
    const auto rows = platform::glyphRows(ch, 16);
    for (int row = 0; row < 16; ++row) {
      for (int bit = 0; bit < 8; ++bit) {
        // Bit 0x80 is the leftmost pixel of the cell. Unset bits are checked too, so ink left over
        // from an earlier text fails as well as missing ink.
        const bool set = (rows[static_cast<std::size_t>(row)] & (0x80 >> bit)) != 0;
        const std::uint8_t expected = set ? fg : bg;
        if (pixel(x + bit, y + row) != expected) {
          return ::testing::AssertionFailure()
                 << "glyph " << int{ch} << " at (" << x << "," << y << "): pixel (" << x + bit
                 << "," << y + row << ") is " << int{pixel(x + bit, y + row)} << ", not "
                 << int{expected};
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult textAt(std::string_view s, int x, int y, std::uint8_t fg = kInk,
                                    std::uint8_t bg = 0) const {
    for (const char c : s) {
      // The cast keeps codes above 127, such as \x84, from turning negative where char is signed.
      // The first wrong glyph ends the check, and its message names the pixel.
      if (auto r = glyphAt(static_cast<std::uint8_t>(c), x, y, fg, bg); !r) return r;
      x += 8;
    }
    return ::testing::AssertionSuccess();
  }

  // Both ends are included and the pixels are stored row by row, so pixel (x, y) is at (y - y0) *
  // (x1 - x0 + 1) + x - x0.
  std::vector<std::uint8_t> snapshot(int x0, int x1, int y0, int y1) const {
    std::vector<std::uint8_t> out;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) out.push_back(pixel(x, y));
    }
    return out;
  }

  ScriptedHost host;
};

// ---------------------------------------------------------------- the drum of pages 1 and 2

enum class StepBy { arrowKeys, pageKeys, mouse };
enum class ChooseBy { enter, leftButton };

// The expected flow word tells which item was chosen: 10 for the top one, 20 for the middle one,
// 30 for the bottom one, and 0 when the triangle points between items.
struct DrumCase {
  const char* what;
  int page;
  int steps;  // positive forward (down), negative back
  StepBy by;
  ChooseBy choose;
  std::int16_t expected;
};
void PrintTo(const DrumCase& c, std::ostream* os) {
  *os << c.what;
}

class PuzzleMenuDrumTest : public PuzzleMenuTest, public ::testing::WithParamInterface<DrumCase> {};

// Opens the page, turns the drum one step per call and then chooses. Each step must return 0, so a
// result that comes too early fails at the step that caused it.
TEST_P(PuzzleMenuDrumTest, ChoosesTheItemBesideTheTriangle) {
  const DrumCase& c = GetParam();
  ASSERT_EQ(open(c.page), 0);
  for (int i = 0; i < std::abs(c.steps); ++i) {
    const bool forward = c.steps > 0;
    std::int16_t result = 0;
    switch (c.by) {
      case StepBy::arrowKeys:
        result = frameWithKey(forward ? scan::kDown : scan::kUp, true);
        break;
      case StepBy::pageKeys:
        result = frameWithKey(forward ? scan::kPgDn : scan::kPgUp, true);
        break;
      case StepBy::mouse:
        result = frameWithMotion(forward ? 6 : -6);  // any motion is one step
        break;
    }
    ASSERT_EQ(result, 0) << "step " << i;
  }
  if (c.choose == ChooseBy::enter) {
    EXPECT_EQ(frameWithKey(scan::kEnter), c.expected);
  } else {
    pc.mouse.setButton(0, true);
    // The menu does not return from a choice while the left button is held, so the release has to
    // be scripted before the call. Without it the wait would run into the guard.
    host.at(clock.now() + 200 * kMs, [this] { pc.mouse.setButton(0, false); });
    EXPECT_EQ(frame(), c.expected);
  }
}

// The drum has positions 1 to 30 and opens at 15; a step adds or subtracts 1 and wraps. The middle
// item answers at 14 to 17, the top one from 4 and the bottom one up to 27. Twenty steps back from
// 15 give -5, which wraps to 25, the bottom item; twenty forward give 35, which wraps to 5, the
// top item.
INSTANTIATE_TEST_SUITE_P(
    Positions, PuzzleMenuDrumTest,
    ::testing::Values(
        DrumCase{"EnterRightAfterOpening", 1, 0, StepBy::arrowKeys, ChooseBy::enter, 20},
        DrumCase{"TenForwardBottomItem", 1, 10, StepBy::arrowKeys, ChooseBy::enter, 30},
        DrumCase{"TenBackTopItem", 1, -10, StepBy::arrowKeys, ChooseBy::enter, 10},
        DrumCase{"PageKeysForward", 1, 10, StepBy::pageKeys, ChooseBy::enter, 30},
        DrumCase{"PageKeysBack", 1, -10, StepBy::pageKeys, ChooseBy::enter, 10},
        DrumCase{"MouseForward", 1, 10, StepBy::mouse, ChooseBy::enter, 30},
        DrumCase{"MouseBack", 1, -10, StepBy::mouse, ChooseBy::enter, 10},
        DrumCase{"Position20ChoosesNothing", 1, 5, StepBy::arrowKeys, ChooseBy::enter, 0},
        DrumCase{"Position10ChoosesNothing", 1, -5, StepBy::arrowKeys, ChooseBy::enter, 0},
        DrumCase{"Position17LastOfMiddle", 1, 2, StepBy::arrowKeys, ChooseBy::enter, 20},
        DrumCase{"Position18", 1, 3, StepBy::arrowKeys, ChooseBy::enter, 0},
        DrumCase{"Position14FirstOfMiddle", 1, -1, StepBy::arrowKeys, ChooseBy::enter, 20},
        DrumCase{"Position13", 1, -2, StepBy::arrowKeys, ChooseBy::enter, 0},
        DrumCase{"Position4FirstOfTop", 1, -11, StepBy::mouse, ChooseBy::enter, 10},
        DrumCase{"Position3", 1, -12, StepBy::mouse, ChooseBy::enter, 0},
        DrumCase{"Position27LastOfBottom", 1, 12, StepBy::mouse, ChooseBy::enter, 30},
        DrumCase{"Position28", 1, 13, StepBy::mouse, ChooseBy::enter, 0},
        DrumCase{"ThirtyForwardWrap", 1, 30, StepBy::mouse, ChooseBy::enter, 20},
        DrumCase{"ThirtyBackWrap", 1, -30, StepBy::arrowKeys, ChooseBy::enter, 20},
        DrumCase{"BackPastPosition1", 1, -20, StepBy::arrowKeys, ChooseBy::enter, 30},
        DrumCase{"ForwardPastPosition30", 1, 20, StepBy::arrowKeys, ChooseBy::enter, 10},
        DrumCase{"LeftButtonChooses", 1, 10, StepBy::mouse, ChooseBy::leftButton, 30},
        DrumCase{"InGameEnterRightAfterOpening", 2, 0, StepBy::arrowKeys, ChooseBy::enter, 20},
        DrumCase{"InGameBottomItem", 2, 10, StepBy::arrowKeys, ChooseBy::enter, 30},
        DrumCase{"InGameTopItem", 2, -10, StepBy::mouse, ChooseBy::leftButton, 10}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(PuzzleMenuTest, ADrumStepTurnsTheBandByTwoRows) {
  // The band holds three items of 20 rows each. At two rows a step its 60 rows make one full turn
  // in 30 steps, which matches the 30 positions.
  constexpr int kBandLeft = 208, kBandRight = 303, kTop = 84, kRows = 60;
  struct Case {
    const char* what;
    std::uint8_t key;  // 0: none
    int motion;
    int shift;  // band row r shows what row r + shift showed, wrapping in the band
  };
  for (const Case c :
       {Case{"Down", scan::kDown, 0, 2}, Case{"Up", scan::kUp, 0, -2}, Case{"motion down", 0, 1, 2},
        Case{"motion up", 0, -1, -2}, Case{"motion before the key", scan::kUp, 1, 2},
        Case{"motion before the key, up", scan::kDown, -1, -2}}) {
    SCOPED_TRACE(c.what);
    open(1);
    // Every band row different, so that no row can be lost or doubled unseen.
    for (int y = kTop; y < kTop + kRows; ++y) {
      for (int x = kBandLeft; x <= kBandRight; ++x) {
        // Painted over the drum's texts on the visible page, so a step that redrew the texts
        // instead of moving the pixels would fail. Colours also alternate by column, so that a
        // sideways slip by one pixel shows.
        plot(display::kPage0, x, y, static_cast<std::uint8_t>(100 + y - kTop + (x & 1)));
      }
    }
    // Rows 80..147 take in the band and the rows just outside it that serve as store; x 192
    // takes in the triangle, which stands still.
    const auto before = snapshot(192, 307, 80, 147);
    // Key and motion are both waiting when the frame runs. Motion wins and the key adds no turn of
    // its own: motion down with Up gives a shift of 2, where acting on both would give 0.
    if (c.key != 0) tap(c.key, true);
    pc.mouse.move(0, c.motion);
    ASSERT_EQ(frame(), 0);
    const auto after = snapshot(192, 307, 80, 147);
    for (int y = 80; y <= 147; ++y) {
      for (int x = 192; x <= 307; ++x) {
        int fromY = y;
        if (x >= kBandLeft && x <= kBandRight && y >= kTop && y < kTop + kRows) {
          // The % operator keeps the sign in C++, so 60 is added before the second one. For the
          // top row, y 84, and a shift of -2, this gives -2, then 58, so the row comes from y 142.
          fromY = kTop + ((y - kTop + c.shift) % kRows + kRows) % kRows;
        }
        // The index into a snapshot whose rows are 116 pixels wide, x 192 to 307, starting at y
        // 80.
        const auto at = [](int px, int py) {
          return static_cast<std::size_t>((py - 80) * 116 + px - 192);
        };
        ASSERT_EQ(after[at(x, y)], before[at(x, fromY)]) << "pixel (" << x << "," << y << ")";
      }
    }
  }
}

// Covers the whole drum frame, not just the band, so stray pixels left outside the band by any of
// the steps would show. After 29 steps the band is still two rows short of a full turn.
TEST_F(PuzzleMenuTest, ThirtyStepsShowTheStartingDrumAgain) {
  for (const int dy : {4, -4}) {
    open(1);
    const auto start = snapshot(180, 309, 46, 151);
    for (int i = 0; i < 29; ++i) ASSERT_EQ(frameWithMotion(dy), 0);
    EXPECT_NE(snapshot(180, 309, 46, 151), start) << "29 steps are not a full turn";
    ASSERT_EQ(frameWithMotion(dy), 0);
    EXPECT_EQ(snapshot(180, 309, 46, 151), start) << "motion " << dy;
  }
}

TEST_F(PuzzleMenuTest, ReopeningStartsTheDrumInTheMiddleAgain) {
  open(1);
  for (int i = 0; i < 10; ++i) frameWithKey(scan::kDown, true);
  // Ten steps down stand at position 25, where Enter would give 30. Opening the page that is
  // already open must reset the drum to 15, so Enter gives 20.
  open(1);
  EXPECT_EQ(frameWithKey(scan::kEnter), 20);
}

// ---------------------------------------------------------------- what every page shows

struct PageCase {
  int page;
  std::vector<std::pair<std::string_view, std::pair<int, int>>> texts;  // text, (x, y)
  // Points that must be kInk: corners of the frames and a point on an inner line.
  std::vector<std::pair<int, int>> framePixels;
};
void PrintTo(const PageCase& c, std::ostream* os) {
  *os << "page " << c.page;
}

class PuzzleMenuPageTest : public PuzzleMenuTest, public ::testing::WithParamInterface<PageCase> {};

// Looks at the screen after the opening call alone, with no input, so everything listed must be
// drawn by that call.
TEST_P(PuzzleMenuPageTest, ShowsItsTextsAndFrames) {
  const PageCase& c = GetParam();
  open(c.page);
  for (const auto& [s, pos] : c.texts) EXPECT_TRUE(textAt(s, pos.first, pos.second)) << s;
  for (const auto& [x, y] : c.framePixels) EXPECT_EQ(pixel(x, y), kInk) << x << "," << y;
  // The picture window on every page: outer corners and the inner line along top and left.
  for (const auto& [x, y] : {std::pair{8, 46}, {173, 46}, {8, 151}, {173, 151}, {10, 48}}) {
    EXPECT_EQ(pixel(x, y), kInk) << x << "," << y;
  }
}

// Bytes such as \x10, \x81 and \x84 are glyph codes of the screen font, not source text. One
// literal is split after \x81 because the c that follows is a hex digit and would be read as part
// of the escape. The row of item 4 leaves out 16, which is highlighted at the opening and so would
// fail the plain text check.
INSTANTIATE_TEST_SUITE_P(
    Pages, PuzzleMenuPageTest,
    ::testing::Values(PageCase{1,
                               {{"KATZE", {192, 54}},
                                {"  12", {264, 54}},
                                {"WTP beenden", {208, 84}},
                                {"\x10 Neues Puzzle", {192, 104}},
                                {"Einstellung", {208, 124}}},
                               {{180, 46}, {309, 46}, {180, 151}, {309, 151}, {182, 48}}},
                      PageCase{2,
                               {{"KATZE", {192, 54}},
                                {"  12", {264, 54}},
                                {"WTP beenden", {208, 84}},
                                {"\x10 Zur\x81"
                                 "ck",
                                 {192, 104}},
                                {"Neues Puzzle", {208, 124}}},
                               {{180, 46}, {309, 151}}},
                      PageCase{3,
                               {{"Das Puzzle", {16, 22}},
                                {"KATZE", {104, 22}},
                                {"enth\x84lt", {24, 162}},
                                {"Teile.", {112, 162}},
                                {" WTP beenden", {192, 22}},
                                {" Variante B  ", {192, 62}},
                                {"  9 12 ", {192, 82}},
                                {" 18", {264, 82}},
                                {" 20 24 30 32", {192, 102}},
                                {" 36 40 48", {192, 122}},
                                {" Spielbeginn", {192, 142}},
                                {" Neues Puzzle", {192, 162}}},
                               {{180, 12},
                                {309, 12},
                                {180, 183},
                                {309, 183},
                                {182, 14},
                                // the box around item 4
                                {187, 80},
                                {300, 80},
                                {187, 99},
                                {300, 99}}}),
    [](const auto& p) { return "Page" + std::to_string(p.param.page); });

TEST_F(PuzzleMenuTest, ShowsTheFileNameAndNumberFromTheNameRecord) {
  struct Case {
    std::string_view record;
    std::string_view fileName;
    std::string_view number;
  };
  // In every filled record the extension's dot is at byte 9 and the four characters of the number
  // start at byte 14. The name runs from the last backslash up to that dot, so the dot at byte 1
  // of Y.D must not end it.
  for (const Case c : {
           Case{kKatze, "KATZE", "  12"},
           Case{{"\\ABCDEFGH.FLI\0 123\0\0!", 21}, "ABCDEFGH", " 123"},
           // A path shorter than nine characters before the dot: zero bytes lead.
           Case{{"\0\0\0\0\0C:\\A.FLI\0   7\0\0!", 21}, "A", "   7"},
           // A dot in the folder before the backslash is no part of the name.
           Case{{"Y.D\\KATZE.FLI\0  12\0\0!", 21}, "KATZE", "  12"},
           // No dot in the path: the player leaves the record empty.
           Case{{"", 0}, "", "    "},
       }) {
    SCOPED_TRACE(c.fileName);
    name = nameRecordOf(c.record);
    // Coming from page 0 the menu clears the whole screen, so a name from the pass before cannot
    // show through and satisfy the check.
    menu.menuPage = 0;
    open(1);
    EXPECT_TRUE(textAt(c.fileName, 192, 54));
    EXPECT_TRUE(textAt(c.number, 264, 54));
    // The cells between the name and the number must be blank. KATZE ends at 192 + 5 * 8 = 232,
    // which leaves (264 - 232) / 8 = 4 spaces; an empty name leaves 9.
    const int end = 192 + 8 * static_cast<int>(c.fileName.size());
    EXPECT_TRUE(textAt(std::string(static_cast<std::size_t>(264 - end) / 8, ' '), end, 54))
        << "nothing of the extension or the folder";
    menu.menuPage = 0;
    open(3);
    EXPECT_TRUE(textAt(c.fileName, 104, 22));
  }
}

TEST_F(PuzzleMenuTest, OpeningFromThePreviewKeepsThePictureWindow) {
  struct Case {
    std::uint8_t shownBefore;
    int page;
    bool kept;
  };
  // Only the page shown before decides: coming from page 1 the left part of the screen stays, and
  // from 0, 2 or 3 it is cleared. The right column is cleared in each case.
  for (const Case c : {Case{1, 3, true}, Case{0, 3, false}, Case{2, 3, false}, Case{3, 3, false},
                       Case{0, 1, false}, Case{1, 1, true}}) {
    // Setting the field stands in for having that page on the screen. The marks are plotted
    // afterwards, so nothing but the opening call can remove them.
    menu.menuPage = c.shownBefore;
    plot(display::kPage0, 100, 190, 33);  // outside every frame and text
    plot(display::kPage0, 4, 4, 33);
    plot(display::kPage0, 312, 100, 33);  // inside the cleared column, beyond its frame
    open(c.page);
    const std::uint8_t expected = c.kept ? 33 : 0;
    EXPECT_EQ(pixel(100, 190), expected) << int{c.shownBefore} << " -> " << c.page;
    EXPECT_EQ(pixel(4, 4), expected);
    EXPECT_EQ(pixel(312, 100), 0);
  }
}

TEST_F(PuzzleMenuTest, CopiesTheFrameAtHalfSizeEveryCall) {
  for (const int page : {1, 2, 3}) {
    SCOPED_TRACE(page);
    open(page);
    // The second pattern arrives without a new opening, so a copy made just once when the page
    // opens would fail here.
    for (const int seed : {1, 2}) {
      fillWorkPage([seed](int x, int y) {
        // Without the x >> 3 term, columns 256 apart would have the same colour, since 7 * 256 is
        // a multiple of 256.
        return static_cast<std::uint8_t>(x * 7 + y * 13 * seed + (x >> 3) + 1);
      });
      frame();
      for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 160; ++x) {
          // Window pixel (x, y) shows work page pixel (2x, 2y), with no averaging. For (3, 2) and
          // seed 1 the source is (6, 4), with colour 42 + 52 + 0 + 1 = 95, shown at (15, 52).
          const auto expected =
              static_cast<std::uint8_t>(2 * x * 7 + 2 * y * 13 * seed + ((2 * x) >> 3) + 1);
          ASSERT_EQ(pixel(12 + x, 50 + y), expected) << "picture pixel (" << x << "," << y << ")";
        }
      }
      // The gap between frame and picture stays blank.
      for (const auto& [x, y] : {std::pair{11, 60}, {172, 60}, {100, 49}, {100, 150}}) {
        EXPECT_EQ(pixel(x, y), 0) << x << "," << y;
      }
    }
  }
}

// The stale tick group makes the opening call see exactly one change, so a page that runs the
// clock goes from 10 to 11 seconds. The preview and the set-up page must leave it at 10.
TEST_F(PuzzleMenuTest, TheClockRunsOnTheInGamePageOnly) {
  for (const int page : {1, 2, 3}) {
    play = PlayState{};
    play.clockSeconds = 10;
    play.endFlag = 0;
    play.lastTickGroup = 0xFF;  // never a tick group: the next call sees a change
    open(page);
    EXPECT_EQ(play.clockSeconds, page == 2 ? 11 : 10) << "page " << page;
  }
}

TEST_F(PuzzleMenuTest, EscQuitsOnEveryPage) {
  for (const int page : {1, 2, 3}) {
    open(page);
    // Moves off the opening position first, so the result does not hang on where the page starts.
    // Enter would not give 10 at this point on any of the three pages.
    frameWithKey(scan::kDown, true);
    EXPECT_EQ(frameWithKey(scan::kEsc), 10) << "page " << page;
  }
}

TEST_F(PuzzleMenuTest, DrawsWithTheCallersColoursAndLeavesThemAlone) {
  draw.fontSelector = 3;
  draw.drawPageOffset = 16000;
  // Copied before the first menu call. Whatever the menu changes for its own drawing has to be
  // back in place when the calls are done, whichever redraw they went through.
  const text::DrawContext before = draw;
  open(3);
  frameWithKey(scan::kEnter);       // item 4: a new count, the state redrawn
  frameWithKey(scan::kDown, true);  // the box moves
  open(1);
  frameWithKey(scan::kDown, true);
  EXPECT_EQ(draw.fgColour, before.fgColour);
  EXPECT_EQ(draw.bgColour, before.bgColour);
  EXPECT_EQ(draw.fontSelector, before.fontSelector);
  EXPECT_EQ(draw.drawPageOffset, before.drawPageOffset);
}

// ---------------------------------------------------------------- the waits for release

struct HoldCase {
  const char* what;
  int page;
  bool button;  // else the key
  std::uint8_t key;
  std::int16_t expected;
  // On a count row this tells one action from two: 16 becomes 18 once, and a second Enter would
  // wrap it to 9.
  std::uint8_t expectedPieces;
};
void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.what;
}

class PuzzleMenuHoldTest : public PuzzleMenuTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(PuzzleMenuHoldTest, AHeldChoiceActsOnceAndWaitsForTheRelease) {
  const HoldCase& c = GetParam();
  open(c.page);
  const PitTime start = clock.now();
  // Far longer than a frame, so the clock can get past it within one call only if the menu really
  // waits.
  const PitTime release = start + 700 * kMs;
  if (c.button) {
    pc.mouse.setButton(0, true);
    host.at(release, [this] { pc.mouse.setButton(0, false); });
  } else {
    pc.keyboard.press(c.key, false);
    // Every repeat is another press without a release and may put one more key into the buffer.
    // The menu has to drop them, or the next frame would choose again.
    for (int t = 300; t < 700; t += 100) {  // the typematic repeats while it is held
      host.at(start + t * kMs, [this, &c] { pc.keyboard.press(c.key, false); });
    }
    host.at(release, [this, &c] { pc.keyboard.release(c.key, false); });
  }
  EXPECT_EQ(frame(), c.expected);
  EXPECT_GE(clock.now(), release) << "returned while still held";
  // Nothing is held any more, so this call would return a choice only if a repeat were still
  // waiting.
  EXPECT_EQ(frame(), 0) << "the repeats did not act again";
  EXPECT_EQ(menu.pieceCount, c.expectedPieces);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, PuzzleMenuHoldTest,
    ::testing::Values(HoldCase{"EnterOnTheDrum", 1, false, scan::kEnter, 20, 16},
                      HoldCase{"EscOnTheDrum", 2, false, scan::kEsc, 10, 16},
                      HoldCase{"ButtonOnTheDrum", 1, true, 0, 20, 16},
                      HoldCase{"EnterOnACountRow", 3, false, scan::kEnter, 0, 18},
                      HoldCase{"ButtonOnACountRow", 3, true, 0, 0, 18}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(PuzzleMenuTest, OtherHeldInputDoesNotWait) {
  struct Case {
    const char* what;
    std::function<void()> hold;
    std::int16_t expected;
  };
  const Case cases[] = {
      {"both buttons are not the left button alone",
       [this] {
         pc.mouse.setButton(0, true);
         pc.mouse.setButton(1, true);
       },
       0},
      {"a held arrow key", [this] { pc.keyboard.press(scan::kDown, true); }, 0},
      // Enter held, but another key came after it: the port shows that one.
      {"Enter held under a later key",
       [this] {
         pc.keyboard.press(scan::kEnter, false);
         pc.keyboard.press(scan::kA, false);
       },
       20},
  };
  for (const Case& c : cases) {
    open(1);
    c.hold();
    const PitTime start = clock.now();
    EXPECT_EQ(frame(), c.expected) << c.what;
    // A wait for release would last until the guard at 20 s, so staying under 100 ms of virtual
    // time shows that the call did not wait at all.
    EXPECT_LT(clock.now() - start, 100 * kMs) << c.what;
    pc.mouse.setButton(0, false);
    pc.mouse.setButton(1, false);
    // Each key is let go both as a plain and as an extended key, because the arrow was pressed as
    // extended and the others were not. A key still held would spoil the next case.
    for (const std::uint8_t k : {scan::kDown, scan::kEnter, scan::kA}) {
      pc.keyboard.release(k, false);
      pc.keyboard.release(k, true);
    }
  }
}

// ---------------------------------------------------------------- the set-up page

TEST(PuzzleMenuCountsTest, EachRowCyclesThroughItsCounts) {
  struct Case {
    int item;
    std::uint8_t from, to;
  };
  // Item 4 cycles through 9, 12, 16 and 18, item 5 through 20 to 32 and item 6 through 36, 40 and
  // 48. A count that is not in the item's row starts it at its first, so 20 on item 4 gives 9.
  // Items 3 and 7 are no count rows and leave the count as it is.
  for (const Case c :
       {Case{4, 16, 18}, Case{4, 18, 9}, Case{4, 9, 12}, Case{4, 12, 16}, Case{4, 20, 9},
        Case{5, 16, 20}, Case{5, 20, 24}, Case{5, 30, 32}, Case{5, 32, 20}, Case{6, 36, 40},
        Case{6, 48, 36}, Case{6, 16, 36}, Case{6, 0, 36}, Case{3, 16, 16}, Case{7, 16, 16}}) {
    EXPECT_EQ(menu_settings::NextPieceCount(c.item, c.from), c.to)
        << "item " << c.item << " from " << int{c.from};
  }
}

TEST(PuzzleMenuCountsTest, EveryOfferedCountHasItsFieldInItsRow) {
  struct Case {
    std::uint8_t count;
    int x, y;
  };
  // Fields are three characters, 24 pixels, apart and rows 20 pixels. 16 is the third count of its
  // row, so x is 200 + 2 * 24 = 248.
  for (const Case c :
       {Case{9, 200, 82}, Case{12, 224, 82}, Case{16, 248, 82}, Case{18, 272, 82},
        Case{20, 200, 102}, Case{32, 272, 102}, Case{36, 200, 122}, Case{48, 248, 122}}) {
    const auto field = menu_settings::FieldOf(c.count);
    ASSERT_TRUE(field) << int{c.count};
    EXPECT_EQ(field->x, c.x) << int{c.count};
    EXPECT_EQ(field->y, c.y) << int{c.count};
  }
  // Counts that are not offered have no field, so a caller must test the result before using it.
  for (const std::uint8_t other : {0, 10, 17, 49, 255}) EXPECT_FALSE(menu_settings::FieldOf(other));
}

TEST_F(PuzzleMenuTest, ChoosingCountsHighlightsTheNewCountAndUnmarksTheOld) {
  struct Step {
    std::uint8_t key;  // Enter chooses, Down moves on
    std::uint8_t pieces, previous;
    const char* shown;  // the count after "enthält"
  };
  open(3);
  // At the opening: 16 highlighted, 18 marked as the count before.
  EXPECT_TRUE(textAt("16", 248, 82, 0, kInk));
  EXPECT_TRUE(textAt("18", 272, 82));
  EXPECT_TRUE(textAt("16", 88, 162));
  // Walks through a step within a row, the wrap from 18 to 9 and two moves into another row, where
  // the old mark is in a different line from the new one. Down changes neither the count nor the
  // previous one.
  for (const Step s : {Step{scan::kEnter, 18, 16, "18"}, Step{scan::kEnter, 9, 18, " 9"},
                       Step{scan::kDown, 9, 18, " 9"}, Step{scan::kEnter, 20, 9, "20"},
                       Step{scan::kEnter, 24, 20, "24"}, Step{scan::kDown, 24, 20, "24"},
                       Step{scan::kEnter, 36, 24, "36"}}) {
    // Enter is sent as a plain key and Down as an extended one, hence the test on the key.
    ASSERT_EQ(frameWithKey(s.key, s.key != scan::kEnter), 0);
    EXPECT_EQ(menu.pieceCount, s.pieces);
    EXPECT_EQ(menu.previousPieceCount, s.previous);
    const auto now = menu_settings::FieldOf(s.pieces);
    const auto before = menu_settings::FieldOf(s.previous);
    EXPECT_TRUE(textAt(s.shown, now->x, now->y, 0, kInk)) << "highlighted " << int{s.pieces};
    // Counts are right-aligned in two characters, so 9 is compared as " 9" and a digit left over
    // in front of it would show.
    const std::string old =
        s.previous < 10 ? " " + std::to_string(s.previous) : std::to_string(s.previous);
    EXPECT_TRUE(textAt(old, before->x, before->y)) << "plain again " << int{s.previous};
    EXPECT_TRUE(textAt(s.shown, 88, 162));
  }
}

struct SetUpCase {
  const char* what;
  // The sign gives the direction and the size the number of calls: {100, -9} is a hundred calls
  // down and then nine up.
  std::vector<int> moves;  // +1 / -1: Down / Up; +9 / -9 ... : mouse motion calls
  bool byMouse;
  std::int16_t expected;
  std::uint8_t pieces;
  std::uint8_t variant;
};
void PrintTo(const SetUpCase& c, std::ostream* os) {
  *os << c.what;
}

class PuzzleMenuSetUpTest : public PuzzleMenuTest,
                            public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(PuzzleMenuSetUpTest, EnterActsOnTheFramedItem) {
  const SetUpCase& c = GetParam();
  // Starts from variant B so that choosing variant A is visible as a change to 0, and any other
  // item can be seen to leave the variant alone.
  menu.puzzleVariant = 1;
  open(3);
  for (const int m : c.moves) {
    for (int i = 0; i < std::abs(m); ++i) {
      const std::int16_t r = c.byMouse ? frameWithMotion(m > 0 ? 3 : -3)
                                       : frameWithKey(m > 0 ? scan::kDown : scan::kUp, true);
      ASSERT_EQ(r, 0);
    }
  }
  EXPECT_EQ(frameWithKey(scan::kEnter), c.expected);
  EXPECT_EQ(menu.pieceCount, c.pieces);
  EXPECT_EQ(menu.puzzleVariant, c.variant);
}

// Keys move by whole items from item 4 and stop at 1 and 8. Motion moves by one fine position a
// call, nine to an item, so item 4 covers 28 to 36: from 33, three steps reach 36 and stay, four
// reach 37 and item 5. Steps beyond an end are not stored: after a hundred down, nine up from item
// 8 stand on item 7.
INSTANTIATE_TEST_SUITE_P(
    Items, PuzzleMenuSetUpTest,
    ::testing::Values(SetUpCase{"SpielbeginnWithTheStartValues", {3}, false, 116, 16, 1},
                      SetUpCase{"FirstCountRowAtOpening", {}, false, 0, 18, 1},
                      SetUpCase{"SecondCountRow", {1}, false, 0, 20, 1},
                      SetUpCase{"ThirdCountRow", {2}, false, 0, 36, 1},
                      SetUpCase{"VariantB", {-1}, false, 0, 16, 1},
                      SetUpCase{"VariantA", {-2}, false, 0, 16, 0},
                      SetUpCase{"Quit", {-3}, false, 10, 16, 1},
                      SetUpCase{"UpStopsAtItem1", {-5}, false, 10, 16, 1},
                      SetUpCase{"NeuesPuzzle", {4}, false, 20, 16, 1},
                      SetUpCase{"DownStopsAtItem8", {6}, false, 20, 16, 1},
                      SetUpCase{"DownAtItem8ThenUp", {6, -1}, false, 116, 16, 1},
                      // Motion moves nine fine positions per item; the opening call stands on 33.
                      SetUpCase{"MotionThreeStaysOnItem4", {3}, true, 0, 18, 1},
                      SetUpCase{"MotionFourReachesItem5", {4}, true, 0, 20, 1},
                      SetUpCase{"MotionBackFiveStaysOnItem4", {-5}, true, 0, 18, 1},
                      SetUpCase{"MotionBackSixReachesItem3", {-6}, true, 0, 16, 1},
                      SetUpCase{"MotionStopsAtTheLastItem", {100}, true, 20, 16, 1},
                      SetUpCase{"MotionStopsAtTheFirstItem", {-100}, true, 10, 16, 1},
                      SetUpCase{"MotionAtTheEndThenBack", {100, -9}, true, 116, 16, 1}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(PuzzleMenuTest, TheBoxFollowsTheItem) {
  // Probes the four sides of the box, which is 20 rows high. Item 4 has its top at 20 + 20 * 3 =
  // 80 and its bottom at 99. The points lie away from the corners, so a box drawn with a side
  // missing fails.
  const auto boxAt = [this](int item) {
    const int top = 20 + 20 * (item - 1);
    return pixel(250, top) == kInk && pixel(250, top + 19) == kInk &&
           pixel(187, top + 10) == kInk && pixel(300, top + 10) == kInk;
  };
  const auto noBoxAt = [this](int item) {
    const int top = 20 + 20 * (item - 1);
    return pixel(250, top) == 0 && pixel(187, top + 10) == 0 && pixel(300, top + 10) == 0;
  };
  open(3);
  EXPECT_TRUE(boxAt(4));
  frameWithKey(scan::kDown, true);
  EXPECT_TRUE(boxAt(5));
  EXPECT_TRUE(noBoxAt(4));
  frameWithKey(scan::kUp, true);
  frameWithKey(scan::kUp, true);
  EXPECT_TRUE(boxAt(3));
  EXPECT_TRUE(noBoxAt(4));
  EXPECT_TRUE(noBoxAt(5));
  // Nine fine positions are the height of one item, so wherever the keys left the position within
  // item 3, nine motions end in item 4. This also shows that motion goes on from the item the keys
  // chose.
  for (int i = 0; i < 9; ++i) frameWithMotion(2);
  EXPECT_TRUE(boxAt(4));
  EXPECT_TRUE(noBoxAt(3));
  frameWithKey(scan::kDown, true);
  open(3);  // a new visit frames the first count row again
  EXPECT_TRUE(boxAt(4));
  EXPECT_TRUE(noBoxAt(5));
}

TEST_F(PuzzleMenuTest, TheChosenVariantLineIsInverse) {
  for (const std::uint8_t variant : {0, 1}) {
    menu.puzzleVariant = variant;
    open(3);
    // The chosen line swaps its colours to 0 on kInk. Both lines are checked for both values, so
    // exactly one of them is inverse.
    EXPECT_TRUE(textAt(" Variante A  ", 192, 42, variant == 0 ? 0 : kInk, variant == 0 ? kInk : 0));
    EXPECT_TRUE(textAt(" Variante B  ", 192, 62, variant == 1 ? 0 : kInk, variant == 1 ? kInk : 0));
  }
  // The last opening had variant B chosen and stands on item 4, so two steps up reach item 2. The
  // choice must redraw both lines, as no page is opened in between.
  frameWithKey(scan::kUp, true);
  frameWithKey(scan::kUp, true);
  frameWithKey(scan::kEnter);  // item 2
  EXPECT_EQ(menu.puzzleVariant, 0);
  EXPECT_TRUE(textAt(" Variante A  ", 192, 42, 0, kInk));
  EXPECT_TRUE(textAt(" Variante B  ", 192, 62));
}

TEST_F(PuzzleMenuTest, StateOutOfRangeDoesNotBreakTheMenu) {
  // Called without an opening, with every field out of its range.
  menu = MenuState{.menuPage = 9,
                   .puzzleVariant = 5,
                   .menuPosition = 200,
                   .settingsItem = 0,
                   .pieceCount = 77,
                   .previousPieceCount = 0};
  // No page is named here, so the opening does not get the chance to put start values in place;
  // the frame has to cope with the bad ones and bring the position back into 1 to 30.
  EXPECT_EQ(frameWithKey(scan::kDown, true), 0);
  EXPECT_GE(menu.menuPosition, 1);
  EXPECT_LE(menu.menuPosition, 30);
  // Set directly instead of through open(), for the same reason. A position of 250 is beyond every
  // item, yet the motion must end on an item from 1 to 8.
  menu.menuPage = 3;
  menu.menuPosition = 250;
  EXPECT_EQ(frameWithMotion(5), 0);
  EXPECT_GE(menu.settingsItem, 1);
  EXPECT_LE(menu.settingsItem, 8);
  EXPECT_EQ(frame(40), 0) << "an unknown page opens the preview";
  EXPECT_EQ(menu.menuPage, 1);
}

}  // namespace
}  // namespace wtp1::engine

/*
 * Runs the display routines against an emulated VGA card on a virtual clock and reads the result
 * back from planes, registers and DAC. Each test enters planar mode first and fills video memory
 * afterwards, since setting the mode clears the shown pages and would wipe the pattern. The
 * pattern then tells which rows and pages a transition touched. Time passes on the virtual clock,
 * so retrace position and fade length can be checked exactly.
 */
#include "display/display.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/vga_pixel.hpp"

namespace wtp1::display {
namespace {

using platform::Vga;

class DisplayTest : public ::testing::Test {
 protected:
  // The order of these four members matters: each is built from the ones above it, and members are
  // constructed in the order they are declared.
  platform::VirtualClock clock;
  platform::Machine machine{clock};
  Vga vga{machine};
  Display display{vga, machine.timer()};

  std::uint8_t pixel(std::uint16_t page, int x, int y) const {
    return test::planarPixel(vga, x, y, page);
  }
  // The word write puts index 2, the map mask, in the low byte and 0x0F in the high byte, so each
  // memory write lands in all four planes. The counter is an int because a 16-bit one would wrap
  // at 65535 and the loop would not end.
  void fillPlanes(std::uint8_t value) {
    vga.outWord(Vga::kSequencerIndexPort, 0x0F02);
    for (int i = 0; i < 65536; ++i) vga.writeMemory(static_cast<std::uint16_t>(i), value);
  }
  void setWholeDac(std::uint8_t value) {
    std::array<std::uint8_t, 768> rgb;
    rgb.fill(value);
    vga.setDacBlock(0, 256, rgb);
  }
  bool dacIsBlack() const {
    for (int i = 0; i < 256; ++i) {
      if (vga.dacEntry(static_cast<std::uint8_t>(i)) != platform::Rgb{0, 0, 0}) return false;
    }
    return true;
  }
};

TEST_F(DisplayTest, PlanarModeClearsTheShownPagesButNotTheWorkPage) {
  display.SetPlanarMode();
  fillPlanes(7);
  // The second call is the one under test; the first only made the planes writable in this layout.
  display.SetPlanarMode();
  // These are the first and last rows of the two 200-row pages, addressed as one run of 400 rows
  // from page 0.
  for (int y : {0, 199, 200, 399}) EXPECT_EQ(pixel(0, 5, y), 0) << y;
  EXPECT_EQ(pixel(kWorkPage, 5, 0), 7);
  EXPECT_EQ(vga.displayStart(), 0);
  EXPECT_EQ(vga.sequencer(Vga::kMemoryMode) & 0x0C, 0x04);  // chain-4 off, odd/even off
  // Doubleword addressing must be off and byte addressing on, so that each display address stands
  // for one byte in each plane, which is four pixels.
  EXPECT_EQ(vga.crtc(Vga::kUnderlineLocation) & 0x40, 0);
  EXPECT_EQ(vga.crtc(Vga::kModeControl) & 0x40, 0x40);
  EXPECT_EQ(vga.sequencer(Vga::kMapMask), 0x0F);
}

TEST_F(DisplayTest, PlotPixelTouchesOnePlaneOfPageZero) {
  display.SetPlanarMode();
  struct Case {
    std::int16_t x, y;
    std::size_t plane;
    std::size_t offset;
  };
  // The plane is x mod 4 and the offset is y * 80 + x / 4. For (319, 199) that gives plane 3 and
  // 15920 + 79 = 15999.
  for (const Case c :
       {Case{5, 1, 1, 81}, Case{0, 0, 0, 0}, Case{319, 199, 3, 15999}, Case{4, 0, 0, 1}}) {
    display.PlotPixel(0x1234, c.x, c.y);  // only the low byte counts
    for (std::size_t p = 0; p < 4; ++p) {
      EXPECT_EQ(vga.plane(p)[c.offset], p == c.plane ? 0x34 : 0) << c.x << "," << c.y;
    }
    // Plotting narrows the map mask to one plane, so it has to be opened again for code that
    // writes to all four.
    EXPECT_EQ(vga.sequencer(Vga::kMapMask), 0x0F);
  }
}

TEST_F(DisplayTest, ShowPageSetsTheStartAddressAtARetrace) {
  display.SetPlanarMode();
  struct Case {
    std::int16_t row;
    std::uint8_t high, low;
  };
  // The start address is the row times 80 bytes: row 200 gives 16000 = 0x3E80 and row 400 gives
  // 32000 = 0x7D00.
  for (const Case c : {Case{200, 0x3E, 0x80}, Case{0, 0, 0}, Case{400, 0x7D, 0x00}}) {
    machine.waitFor(1000);  // somewhere inside a frame
    display.ShowPage(c.row);
    EXPECT_EQ(vga.crtc(Vga::kStartAddressHigh), c.high);
    EXPECT_EQ(vga.crtc(Vga::kStartAddressLow), c.low);
    EXPECT_LT(clock.now() % Vga::kFramePeriod, Vga::kRetraceLength) << "inside the retrace";
  }
}

TEST_F(DisplayTest, BlackOutLeavesMemoryAlone) {
  display.SetPlanarMode();
  fillPlanes(9);
  // A nonzero copy, so that the zeros found below must come from the transition.
  display.paletteCopy().fill(33);
  display.ScreenTransition(0x100);  // only the low byte counts
  EXPECT_TRUE(dacIsBlack());
  EXPECT_EQ(pixel(0, 10, 10), 9);
  EXPECT_TRUE(std::all_of(display.paletteCopy().begin(), display.paletteCopy().end(),
                          [](std::uint8_t v) { return v == 0; }));
}

TEST_F(DisplayTest, FadeOutAndClearEndBlackWithShownPagesCleared) {
  // The second round starts from a DAC that is already black; it must end in the same state, but
  // its duration is left open.
  for (std::uint8_t start : {std::uint8_t{63}, std::uint8_t{0}}) {
    display.SetPlanarMode();
    fillPlanes(5);
    setWholeDac(start);
    const auto before = clock.now();
    display.ScreenTransition(2);
    EXPECT_TRUE(dacIsBlack());
    EXPECT_EQ(pixel(0, 0, 0), 0);
    EXPECT_EQ(pixel(0, 319, 399), 0);
    EXPECT_EQ(pixel(kWorkPage, 0, 0), 5);
    const auto seconds = static_cast<double>(clock.now() - before) / platform::kPitHz;
    if (start == 63) {
      EXPECT_GT(seconds, 0.5);
      EXPECT_LT(seconds, 1.0);
    }
  }
}

TEST_F(DisplayTest, KindsAboveTwoBlackOutAndClear) {
  display.SetPlanarMode();
  fillPlanes(5);
  setWholeDac(40);
  display.ScreenTransition(3);
  EXPECT_TRUE(dacIsBlack());
  EXPECT_EQ(pixel(0, 100, 100), 0);
}

TEST_F(DisplayTest, CollapseBlanksThePuzzleRowsOfTheShownPageAndTheWorkPageTop) {
  for (std::uint16_t page : {kPage0, kPage1}) {
    display.SetPlanarMode();
    fillPlanes(5);
    setWholeDac(40);
    // Row 200 is where page 1 begins, so this puts the page of this round on display.
    display.ShowPage(page == kPage0 ? 0 : 200);
    display.ScreenTransition(1);
    for (int y = 0; y < 200; ++y) {
      // The collapse blanks rows 0 to 189 and leaves the last ten rows of the page with the fill
      // value.
      EXPECT_EQ(pixel(page, 7, y), y < 190 ? 0 : 5) << "row " << y;
    }
    for (int y = 0; y < 12; ++y) EXPECT_EQ(pixel(kWorkPage, 7, y), y < 10 ? 0 : 5);
    EXPECT_TRUE(dacIsBlack());
    // The write mode is back to 0 and only the 256-colour bit is set, so later plain writes work
    // as before.
    EXPECT_EQ(vga.graphics(Vga::kGraphicsMode), 0x40);
  }
}

// The collapse takes the page on display, whichever page was drawn last: after the in-game menu,
// drawn straight into page 0, the puzzle's last frame may lie in page 1.
TEST_F(DisplayTest, CollapseTakesThePageOnDisplay) {
  struct Case {
    std::int16_t shownRow;
    std::uint16_t shown;
  };
  for (const Case c : {Case{0, kPage0}, Case{200, kPage1}}) {
    SCOPED_TRACE(::testing::Message() << "page " << c.shown << " shown");
    display.SetPlanarMode();
    fillPlanes(5);
    display.ShowPage(c.shownRow);
    display.ScreenTransition(1);
    const std::uint16_t other = c.shown == kPage0 ? kPage1 : kPage0;
    for (int y = 0; y < 200; ++y) {
      ASSERT_EQ(pixel(c.shown, 7, y), y < 190 ? 0 : 5) << "row " << y;
      ASSERT_EQ(pixel(other, 7, y), 5) << "row " << y << " of the hidden page";
    }
  }
}

TEST_F(DisplayTest, FadeInReachesItsTargetInAsManyStepsAsTheLargestComponent) {
  struct Case {
    std::uint8_t largest;
    int steps;
  };
  for (const Case c : {Case{63, 63}, Case{0, 1}, Case{1, 1}, Case{20, 20}}) {
    display.SetPlanarMode();
    display.paletteCopy().fill(0);
    // This is the blue component of entry 17, the only nonzero one inside the fade, so it alone
    // sets the number of steps.
    display.paletteCopy()[3 * 17 + 2] = c.largest;
    // If this entry counted, the fade to 20 would take 55 steps, and entry 250 would lose the
    // colour set below.
    display.paletteCopy()[3 * 250] = 55;  // outside the fade
    std::array<std::uint8_t, 3> interface { 1, 2, 3 };
    vga.setDacBlock(250, 1, interface);
    std::int16_t state = 1;
    int calls = 0;
    // The state goes from 1 to 2 while the fade runs and to 3 when it is done. The limit of 100
    // keeps a fade that does not finish from hanging the test.
    while (state != 3 && calls < 100) {
      display.FadeInStep(state);
      ++calls;
      if (state != 3) {
        EXPECT_EQ(state, 2);
      }
    }
    EXPECT_EQ(calls, c.steps);
    EXPECT_EQ(vga.dacEntry(17), (platform::Rgb{0, 0, c.largest}));
    EXPECT_EQ(vga.dacEntry(250), (platform::Rgb{1, 2, 3}));
  }
}

}  // namespace
}  // namespace wtp1::display

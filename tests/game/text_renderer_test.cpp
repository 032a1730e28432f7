/*
 * Draws text, boxes and frames through TextRenderer into an emulated VGA in planar mode and reads
 * single pixels back. The renderer and the tests share draw, so a test can set colours or the font
 * selector before a call and see what the call left in them.
 */
#include "text/text_renderer.hpp"

#include <gtest/gtest.h>

#include "display/display.hpp"
#include "platform/fonts.hpp"
#include "support/vga_pixel.hpp"

namespace wtp1::text {
namespace {

class TextRendererTest : public ::testing::Test {
 protected:
  TextRendererTest() {
    display.SetPlanarMode();
    // No test draws with colour 77, so finding it after a call shows that the colours were put
    // back or left alone.
    draw.fgColour = draw.bgColour = 77;
  }
  std::uint8_t pixel(int x, int y) const { return test::planarPixel(vga, x, y); }
  // The glyph's own set pixels, as the character set gives them.
  static bool glyphBit(std::uint8_t ch, int rows, int row, int bit) {
    return (platform::glyphRows(ch, rows)[static_cast<std::size_t>(row)] & (0x80 >> bit)) != 0;
  }

  // Members are built in the order of declaration and later ones are built from earlier ones, so
  // the order has to stay.
  platform::VirtualClock clock;
  platform::Machine machine{clock};
  platform::Vga vga{machine};
  display::Display display{vga, machine.timer()};
  DrawContext draw;
  TextRenderer text{vga, draw};
};

TEST_F(TextRendererTest, GlyphsAreTransparentOrOpaqueInTheChosenSet) {
  struct Case {
    std::int16_t font;
    std::int16_t fg, bg;
    int rows;
  };
  for (const Case c : {Case{1, 9, 9, 16}, Case{1, 9, 3, 16}, Case{8, 9, 9, 14}, Case{11, 9, 3, 14},
                       Case{0, 9, 3, 16}, Case{0x10B, 9, 9, 14}}) {
    display.ScreenTransition(3);  // clears the pages
    text.PrintText(c.font, c.fg, c.bg, 20, 40, "A");
    // 18 rows go past both glyph heights, 16 and 14, to check that the rows below stay 0. Equal fg
    // and bg mean that the gaps in the glyph are not drawn.
    for (int row = 0; row < 18; ++row) {
      for (int bit = 0; bit < 8; ++bit) {
        std::uint8_t expected = 0;
        if (row < c.rows) {
          expected = glyphBit('A', c.rows, row, bit)
                         ? static_cast<std::uint8_t>(c.fg)
                         : static_cast<std::uint8_t>(c.bg == c.fg ? 0 : c.bg);
        }
        ASSERT_EQ(pixel(40 + bit, 20 + row), expected)
            << "font " << c.font << " row " << row << " bit " << bit;
      }
    }
    EXPECT_EQ(draw.fgColour, 77) << "colours restored to the foreground before the call";
    EXPECT_EQ(draw.bgColour, 77);
    // Only the low byte of the font is kept: 0x10B leaves 0x0B and draws with 14 rows like font
    // 11.
    EXPECT_EQ(draw.fontSelector, c.font & 0xFF);
  }
}

TEST_F(TextRendererTest, PositionsAreBytesOfFourPixels) {
  struct Case {
    std::int16_t x, y;
    int drawnX, drawnY;
  };
  // x is rounded down to a multiple of four: 10 / 4 = 2, drawn at 8. The last case stays on the
  // page for the plane check after the loop: 200 rows of 80 bytes are 16000, then 10 more rows and
  // 16 / 4 = 4 bytes.
  for (const Case c :
       {Case{10, 5, 8, 5}, Case{8, 5, 8, 5}, Case{3, 0, 0, 0}, Case{16, 210, 16, 210}}) {
    display.ScreenTransition(3);
    text.PrintText(1, 5, 6, c.y, c.x, "\xDB");  // the full block fills its cell
    EXPECT_EQ(pixel(c.drawnX, c.drawnY), 5) << c.x << "," << c.y;
    EXPECT_EQ(pixel(c.drawnX + 7, c.drawnY + 15), 5);
    if (c.drawnX > 0) {
      EXPECT_EQ(pixel(c.drawnX - 1, c.drawnY), 0);
    }
  }
  // A row of 200 or more lies in the second page.
  EXPECT_EQ(vga.plane(0)[16000 + 10 * 80 + 4], 5);
}

TEST_F(TextRendererTest, EmptyTextChangesNothing) {
  draw.fontSelector = 3;
  text.PrintText(8, 1, 2, 0, 0, "");
  EXPECT_EQ(draw.fgColour, 77);
  EXPECT_EQ(draw.bgColour, 77);
  EXPECT_EQ(draw.fontSelector, 3);
}

TEST_F(TextRendererTest, EngineStringsStopAtTheTerminatorAndCanBeWalked) {
  const std::array<std::uint8_t, 7> texts = {1, 'B', 1, 0xDB, 0xDB, 1, 'Z'};
  draw.fgColour = draw.bgColour = 4;
  // The first byte is drawn whatever it is, even the terminator.
  EXPECT_EQ(text.DrawEngineString(texts, 0, byteOffset(0, 0)), 3u);
  // The result is the index after the terminator: from 3, two blocks are drawn, the 1 at index 5
  // ends the string, and 6 is where the next one starts.
  EXPECT_EQ(text.DrawEngineString(texts, 3, byteOffset(0, 40)), 6u);
  EXPECT_EQ(pixel(0, 40), 4);
  EXPECT_EQ(pixel(15, 55), 4) << "the second block, 8 pixels on";
  EXPECT_EQ(pixel(16, 40), 0);
}

TEST_F(TextRendererTest, OutlineBoxAndDoubleFrameTouchOnlyTheirLines) {
  draw.fgColour = draw.bgColour = 9;
  text.DrawOutlineBox(byteOffset(260, 165), 12);     // the clock's box: x 259..308, y 165..184
  text.DrawDoubleFrame(byteOffset(8, 46), 41, 102);  // the menu's picture frame: 8..173 x 46..151
  auto lit = [&](int x, int y) { return pixel(x, y) == 9; };
  // The width of 12 bytes is 48 pixels, 260 to 307; the sides stand one pixel outside, at 259 and
  // 308.
  for (int x = 260; x <= 307; ++x) EXPECT_TRUE(lit(x, 165) && lit(x, 184)) << x;
  for (int y = 165; y <= 184; ++y) EXPECT_TRUE(lit(259, y) && lit(308, y)) << y;
  EXPECT_FALSE(lit(259, 164) || lit(260, 170) || lit(309, 170) || lit(258, 170));
  for (int x = 8; x <= 173; ++x) EXPECT_TRUE(lit(x, 46) && lit(x, 151)) << x;
  for (int y = 46; y <= 151; ++y) EXPECT_TRUE(lit(8, y) && lit(173, y)) << y;
  // A second line runs inside along the top and the left, one clear pixel away from the outer one;
  // at x 172 on the right there is none.
  for (int x = 10; x <= 172; ++x) EXPECT_TRUE(lit(x, 48)) << x;
  for (int y = 48; y <= 150; ++y) EXPECT_TRUE(lit(10, y)) << y;
  EXPECT_FALSE(lit(9, 50) || lit(11, 50) || lit(172, 50) || lit(50, 47) || lit(50, 49) ||
               lit(174, 46) || lit(9, 48));
}

}  // namespace
}  // namespace wtp1::text

/*
 * Draws glyphs, text and frames into planar VGA memory, where one byte address covers four
 * neighbouring pixels, one in each plane, and a row is 80 addresses. Everything ends in write,
 * which selects planes and stores one colour. PrintText sets the colours and font in draw_ for its
 * own glyphs, while DrawEngineString and the frames use what draw_ already holds. Offsets are cut
 * to 16 bits and so wrap at 64 KB.
 */
#include "text/text_renderer.hpp"

#include "platform/fonts.hpp"

namespace wtp1::text {

namespace {

using platform::Vga;

constexpr std::uint16_t kRowBytes = 80;
constexpr int kOutlineRows = 20;

constexpr std::uint8_t kAllPlanes = 0x0F;

// The planes of the four pixels in the high nibble of a glyph row, the leftmost in plane 0.
std::uint8_t planesOf(std::uint8_t highNibble) {
  // The bit order is reversed: the leftmost pixel is the highest bit of the glyph but the lowest
  // bit of the plane mask. 0xA0 sets pixels 0 and 2 and gives 0x05. The low nibble is ignored.
  std::uint8_t planes = 0;
  for (int pixel = 0; pixel < 4; ++pixel) {
    if ((highNibble & (0x80 >> pixel)) != 0)
      planes = static_cast<std::uint8_t>(planes | 1 << pixel);
  }
  return planes;
}

int glyphHeight(std::uint8_t fontSelector) {
  return fontSelector == 8 || fontSelector == 11 ? 14 : 16;
}

}  // namespace

void TextRenderer::plot(std::uint16_t offset, int plane, std::uint8_t colour) {
  write(offset, static_cast<std::uint8_t>(1 << plane), colour);
}

// The map mask must be set before the memory write, which then stores the colour in every selected
// plane at once, up to four pixels.
void TextRenderer::write(std::uint16_t offset, std::uint8_t planes, std::uint8_t colour) {
  vga_.out(Vga::kSequencerIndexPort, Vga::kMapMask);
  vga_.out(Vga::kSequencerDataPort, planes);
  vga_.writeMemory(offset, colour);
}

// Pixels counted from the first pixel of the byte at offset.
void TextRenderer::horizontalLine(std::uint16_t offset, int firstPixel, int pixels,
                                  std::uint8_t colour) {
  for (int p = firstPixel; p < firstPixel + pixels; ++p) {
    // Pixel 5 lands in the second byte (5 >> 2 = 1), plane 1 (5 & 3).
    plot(static_cast<std::uint16_t>(offset + (p >> 2)), p & 3, colour);
  }
}

void TextRenderer::verticalLine(std::uint16_t offset, int pixel, int rows, std::uint8_t colour) {
  for (int r = 0; r < rows; ++r) {
    plot(static_cast<std::uint16_t>(offset + r * kRowBytes + (pixel >> 2)), pixel & 3, colour);
  }
}

// Each byte of a glyph row covers four pixels, one in each plane: its set pixels take the
// foreground in one write, the others the background in a second.
void TextRenderer::DrawGlyph(std::uint8_t character, std::uint16_t offset) {
  const int rows = glyphHeight(draw_.fontSelector);
  const auto bitmap = platform::glyphRows(character, rows);
  // Equal colours leave the unset pixels untouched, so the picture behind shows through.
  const bool opaque = draw_.bgColour != draw_.fgColour;
  for (int row = 0; row < rows; ++row) {
    const std::uint8_t bits = bitmap[static_cast<std::size_t>(row)];
    for (int half = 0; half < 2; ++half) {
      const auto at = static_cast<std::uint16_t>(offset + row * kRowBytes + half);
      // The shift brings the low nibble up for the right half. A row of 0x3C gives planes 0x0C on
      // the left and 0x03 on the right.
      const std::uint8_t set = planesOf(static_cast<std::uint8_t>(bits << (4 * half)));
      if (opaque && set != kAllPlanes) {
        write(at, static_cast<std::uint8_t>(kAllPlanes & ~set), draw_.bgColour);
      }
      if (set != 0) write(at, set, draw_.fgColour);
    }
  }
}

// Returns the index just past the end mark, or the text size if none came, so a caller can carry
// on from there. A start at or beyond the end draws nothing and comes back unchanged.
std::size_t TextRenderer::DrawEngineString(std::span<const std::uint8_t> text, std::size_t start,
                                           std::uint16_t offset) {
  std::size_t i = start;
  if (i >= text.size()) return i;
  DrawGlyph(text[i++], offset);  // the first byte is drawn without looking at it
  while (i < text.size()) {
    const std::uint8_t c = text[i++];
    if (c == kEngineTextEnd) break;
    // A glyph is eight pixels wide, which is two byte addresses.
    offset = static_cast<std::uint16_t>(offset + 2);
    DrawGlyph(c, offset);
  }
  return i;
}

void TextRenderer::PrintText(std::int16_t textFont, std::int16_t textFg, std::int16_t textBg,
                             std::int16_t textY, std::int16_t textX,
                             const std::string& textString) {
  if (textString.empty()) return;
  // The column is rounded down to a multiple of four pixels: textY 10 and textX 10 give 802, which
  // is pixel 8 of row 10.
  const auto offset = static_cast<std::uint16_t>(textY * kRowBytes + textX / 4);
  const std::uint8_t remembered = draw_.fgColour;
  draw_.bgColour = static_cast<std::uint8_t>(textBg & 0xFF);
  draw_.fgColour = static_cast<std::uint8_t>(textFg & 0xFF);
  draw_.fontSelector = static_cast<std::uint8_t>(textFont & 0xFF);
  const std::size_t count = textString.size() & 0xFF;  // the count is taken as 8 bits
  for (std::size_t i = 0; i < count; ++i) {
    DrawGlyph(static_cast<std::uint8_t>(textString[i]), static_cast<std::uint16_t>(offset + 2 * i));
  }
  // Both colours end up as the earlier foreground, so glyphs drawn next are transparent until a
  // background is set. The font selector keeps textFont.
  draw_.fgColour = remembered;
  draw_.bgColour = remembered;
}

void TextRenderer::DrawOutlineBox(std::uint16_t offset, std::uint8_t widthGroups) {
  const std::uint8_t c = draw_.fgColour;
  const int w = 4 * widthGroups;
  horizontalLine(offset, 0, w, c);
  horizontalLine(static_cast<std::uint16_t>(offset + (kOutlineRows - 1) * kRowBytes), 0, w, c);
  // The sides lie just outside the width: with 10 groups the top covers pixels 0 to 39, the left
  // side is pixel -1 and the right side pixel 40.
  verticalLine(static_cast<std::uint16_t>(offset - 1), 3, kOutlineRows, c);
  verticalLine(offset, w, kOutlineRows, c);
}

void TextRenderer::DrawDoubleFrame(std::uint16_t offset, std::uint8_t widthGroups,
                                   std::uint8_t height) {
  const std::uint8_t c = draw_.fgColour;
  const int w = 4 * widthGroups;
  const int h = height;
  horizontalLine(offset, 0, w + 2, c);
  horizontalLine(static_cast<std::uint16_t>(offset + (h + 3) * kRowBytes), 0, w + 2, c);
  verticalLine(offset, 0, h + 4, c);
  verticalLine(offset, w + 1, h + 4, c);
  // The inner line has only a top and a left side, each running up to the outer frame. With 10
  // groups and height 16 the outer frame is 42 by 20 pixels, and the inner top covers pixels 2 to
  // 40 of row 2, next to the right side at 41.
  horizontalLine(static_cast<std::uint16_t>(offset + 2 * kRowBytes), 2, w - 1, c);
  verticalLine(static_cast<std::uint16_t>(offset + 2 * kRowBytes), 2, h + 1, c);
}

}  // namespace wtp1::text

#pragma once
// Text in the adapter's character sets on the planar screen, and the two outline primitives the
// engine draws around text and pictures. Positions are byte offsets of 4 pixels, 80 to a row.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/vga.hpp"
#include "text/draw_context.hpp"

namespace wtp1::text {

inline constexpr std::uint8_t kEngineTextEnd = 1;  // engine texts end with this byte

constexpr std::uint16_t byteOffset(int x, int y) {
  return static_cast<std::uint16_t>(y * 80 + x / 4);
}

class TextRenderer {
 public:
  TextRenderer(platform::Vga& vga, DrawContext& draw) : vga_(vga), draw_(draw) {}

  void DrawGlyph(std::uint8_t character, std::uint16_t offset);
  // Draws engine text from its first byte up to the byte 1 and returns the index just behind it,
  // so consecutive texts can be walked.
  std::size_t DrawEngineString(std::span<const std::uint8_t> text, std::size_t start,
                               std::uint16_t offset);
  // The game flow's text call with its six variables; transparent again afterwards.
  void PrintText(std::int16_t textFont, std::int16_t textFg, std::int16_t textBg,
                 std::int16_t textY, std::int16_t textX, const std::string& textString);
  // The 20-row outline around an area of widthGroups x 4 pixels.
  void DrawOutlineBox(std::uint16_t offset, std::uint8_t widthGroups);
  // A frame w + 2 pixels wide and h + 4 rows high, doubled along its top and left edges.
  void DrawDoubleFrame(std::uint16_t offset, std::uint8_t widthGroups, std::uint8_t height);

  DrawContext& context() { return draw_; }
  platform::Vga& vga() { return vga_; }

 private:
  void plot(std::uint16_t offset, int plane, std::uint8_t colour);
  void write(std::uint16_t offset, std::uint8_t planes, std::uint8_t colour);
  void horizontalLine(std::uint16_t offset, int firstPixel, int pixels, std::uint8_t colour);
  void verticalLine(std::uint16_t offset, int pixel, int rows, std::uint8_t colour);

  platform::Vga& vga_;
  DrawContext& draw_;
};

}  // namespace wtp1::text

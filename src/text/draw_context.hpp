#pragma once
// The engine's drawing state: colours, character set and the page being drawn.
#include <cstdint>

namespace wtp1::text {

struct DrawContext {
  std::uint8_t fgColour = 125;
  std::uint8_t bgColour = 125;    // equal to fgColour: glyphs are transparent
  std::uint8_t fontSelector = 0;  // 8 or 11: the 14-row set; anything else the 16-row set
  std::uint16_t drawPageOffset = 0;
};

}  // namespace wtp1::text

/*
 * Draws text and straight lines for the screens. The font is not a parameter but comes from the
 * shared textFont, which callers set beforehand.
 */
#include "flow/print.hpp"

namespace wtp1::game {

void PrintOn(Game& game, std::int16_t x, std::int16_t y, std::int16_t fg, std::int16_t bg,
             const std::string& text) {
  // The renderer takes y before x, and the colours before both.
  game.text.PrintText(game.state.textFont, fg, bg, y, x, text);
}

void Print(Game& game, std::int16_t x, std::int16_t y, std::int16_t colour,
           const std::string& text) {
  PrintOn(game, x, y, colour, colour, text);
}

void HorizontalLine(Game& game, std::int16_t colour, std::int16_t x0, std::int16_t x1,
                    std::int16_t y) {
  // With x0 beyond x1 nothing is drawn.
  for (std::int16_t x = x0; x <= x1; ++x) game.display.PlotPixel(colour, x, y);
}

void VerticalLine(Game& game, std::int16_t colour, std::int16_t x, std::int16_t y0,
                  std::int16_t y1) {
  for (std::int16_t y = y0; y <= y1; ++y) game.display.PlotPixel(colour, x, y);
}

}  // namespace wtp1::game

#pragma once
// Text and lines on page 0.
#include <cstdint>
#include <string>

#include "flow/game.hpp"

namespace wtp1::game {

// Draws text at (x, y) in the font of textFont through the text renderer.
void Print(Game& game, std::int16_t x, std::int16_t y, std::int16_t colour,
           const std::string& text);
void PrintOn(Game& game, std::int16_t x, std::int16_t y, std::int16_t fg, std::int16_t bg,
             const std::string& text);
// Lines of page 0 drawn pixel by pixel, both ends included.
void HorizontalLine(Game& game, std::int16_t colour, std::int16_t x0, std::int16_t x1,
                    std::int16_t y);
void VerticalLine(Game& game, std::int16_t colour, std::int16_t x, std::int16_t y0,
                  std::int16_t y1);

}  // namespace wtp1::game

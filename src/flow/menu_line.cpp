#include "flow/menu_line.hpp"

namespace wtp1::game {

namespace {

constexpr std::int16_t kTitleColour = 249;
constexpr std::int16_t kHighlightColour = 250;
constexpr std::uint8_t kReleaseBit = 0x80;
constexpr std::uint8_t kExtendedPrefix = 0xE0;

struct Highlight {
  std::int16_t item;
  const char* text;
  std::int16_t x, y;
};

constexpr Highlight kHighlights[] = {
    {menu::Preview, "Vorschau", 12, 179}, {menu::Puzzle, "Puzzle", 84, 179},
    {menu::Help, "Hinweis", 196, 179},    {menu::Search, "Suche", 260, 5},
    {menu::Escape, "Escape", 260, 179},
};

}  // namespace

void PrintOn(Game& game, std::int16_t x, std::int16_t y, std::int16_t fg, std::int16_t bg,
             const std::string& text) {
  GameState& s = game.state;
  s.textX = x;
  s.textY = y;
  s.textFg = fg;
  s.textBg = bg;
  s.textString = text;
  game.text.PrintText(s.textFont, s.textFg, s.textBg, s.textY, s.textX, s.textString);
}

void Print(Game& game, std::int16_t x, std::int16_t y, std::int16_t colour,
           const std::string& text) {
  PrintOn(game, x, y, colour, colour, text);
}

void HorizontalLine(Game& game, std::int16_t colour, std::int16_t x0, std::int16_t x1,
                    std::int16_t y) {
  for (std::int16_t x = x0; x <= x1; ++x) game.display.PlotPixel(colour, x, y);
}

void VerticalLine(Game& game, std::int16_t colour, std::int16_t x, std::int16_t y0,
                  std::int16_t y1) {
  for (std::int16_t y = y0; y <= y1; ++y) game.display.PlotPixel(colour, x, y);
}

void DrawMenuLine(Game& game) {
  GameState& s = game.state;
  s.textFont = 1;
  Print(game, 252, 5, kTitleColour, "[Suche]");
  Print(game, 12, 179, kTitleColour, "Vorschau Puzzle [\x18][\x19] Hinweis Escape");
  for (const Highlight& h : kHighlights) {
    if (h.item == s.menuItem) Print(game, h.x, h.y, kHighlightColour, h.text);
  }
  s.textFg = s.textBg = kTitleColour;
  WaitKeysReleased(game);
}

void WaitKeysReleased(Game& game) {
  platform::Keyboard& keyboard = game.pc.keyboard;
  while (true) {
    keyboard.takeKey();
    const std::uint8_t code = keyboard.readDataPort();
    if (code > kReleaseBit && code != kExtendedPrefix) return;
  }
}

}  // namespace wtp1::game

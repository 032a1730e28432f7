/*
 * Paints the menu in two layers: first all labels in the title colour, then the chosen item's word
 * once more in the highlight colour.
 */
#include "flow/menu_line.hpp"

#include "flow/key_release.hpp"
#include "flow/print.hpp"

namespace wtp1::game {

namespace {

constexpr std::int16_t kTitleColour = 249;
constexpr std::int16_t kHighlightColour = 250;

struct Highlight {
  std::int16_t item;
  text::Msg text;
  std::int16_t x, y;
};

// The positions must match the words drawn beneath: "Suche" at 260 lies 8 right of "[Suche]" at
// 252, past its bracket. menu::Title has no entry, so nothing is highlighted for it.
constexpr Highlight kHighlights[] = {
    {menu::Preview, "Vorschau", 12, 179}, {menu::Puzzle, "Puzzle", 84, 179},
    {menu::Help, "Hinweis", 196, 179},    {menu::Search, "Suche", 260, 5},
    {menu::Escape, "Escape", 260, 179},
};

}  // namespace

void DrawMenuLine(Game& game) {
  GameState& s = game.state;
  s.textFont = 1;
  Print(game, 252, 5, kTitleColour, game.catalog.text("[Suche]"));
  Print(game, 12, 179, kTitleColour, game.catalog.text("Vorschau Puzzle [↑][↓] Hinweis Escape"));
  for (const Highlight& h : kHighlights) {
    if (h.item == s.menuItem) Print(game, h.x, h.y, kHighlightColour, game.catalog.text(h.text));
  }
  WaitKeysReleased(game);
}

}  // namespace wtp1::game

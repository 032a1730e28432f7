#pragma once
// The puzzle menu: the running animation at half size in a framed window, beside either a
// three-item drum that the player turns (page 1, the preview; page 2, opened with F1 during a
// game, where the puzzle clock keeps running) or the game set-up (page 3). One call per
// animation frame, after the FLI player has decoded the frame into the work page; it draws
// straight into page 0.
#include <cstdint>
#include <optional>

#include "engine/engine_context.hpp"
#include "engine/flow_word.hpp"

namespace wtp1::engine {

enum class MenuPage : std::uint8_t {
  Preview = cmd::PreviewPage,
  InGame = cmd::GamePage,
  SetUp = cmd::SetupPage,
};

enum class MenuChoice : std::uint8_t {
  None,      // the menu stays open
  Quit,      // the top drum item, "WTP beenden" on page 3, or Esc on every page
  Back,      // the middle drum item; "Neues Puzzle" on page 3
  Continue,  // the bottom drum item
  Start,     // "Spielbeginn"
};

struct MenuResult {
  MenuChoice choice = MenuChoice::None;
  std::int16_t pieceCount = 0;  // of the game to start
};

// opening: the page a visit opens, on its first call only.
MenuResult PuzzleMenu(EngineContext& engine, std::optional<MenuPage> opening);

// The page a flow word opens: 2 and 3 theirs, any other non-zero word the preview.
std::optional<MenuPage> MenuPageOf(std::int16_t command);
// The result as the flow word carries it: 0 while open, cmd::Quit, cmd::Back, cmd::Continue or
// cmd::StartBase + the piece count.
std::int16_t FlowWord(const MenuResult& result);

}  // namespace wtp1::engine

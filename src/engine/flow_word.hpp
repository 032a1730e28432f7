#pragma once
// The flow word: the game's `command`, the one 16-bit word through which the main program and
// its screens talk. It goes into the puzzle menu as the page to open and comes out as the choice;
// out of a puzzle frame as the key read or an end code; out of the end picture as the way on.
// Every value it carries is named here, once.
#include <cstdint>

#include "engine/poll_key.hpp"

namespace wtp1::engine::cmd {

// The puzzle menu: still open, or the page it is to open.
inline constexpr std::int16_t MenuOpen = 0;
inline constexpr std::int16_t PreviewPage = 1;
inline constexpr std::int16_t GamePage = 2;
inline constexpr std::int16_t SetupPage = 3;
// A puzzle frame's end codes.
inline constexpr std::int16_t Solved = 4;
inline constexpr std::int16_t TimeOver = 5;
// The menu's choices, by the drum's three items (top, middle, bottom) or the set-up page's items;
// the end picture's ways on.
inline constexpr std::int16_t Quit = 10;
inline constexpr std::int16_t Back = 20;  // the middle item: to the selection, or into the game
inline constexpr std::int16_t Continue = 30;
inline constexpr std::int16_t StartBase = 100;  // + piece count: start a game of that many
// A puzzle frame's selection (left button, Enter, a put-down) is handed on as the Enter key, and
// the play loop plays Enter's sound for it, as the original did.
inline constexpr std::int16_t Selection = kKeyEnter;

// The menu was opened on one of its pages and has not been left.
constexpr bool isMenuPage(std::int16_t command) {
  return command == PreviewPage || command == GamePage || command == SetupPage;
}
constexpr bool isEndCode(std::int16_t command) {
  return command == Solved || command == TimeOver;
}

}  // namespace wtp1::engine::cmd

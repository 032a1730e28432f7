#pragma once
// The puzzle menu: the running animation at half size in a framed window, beside either a
// three-item drum that the player turns (page 1, the preview; page 2, opened with F1 during a
// game, where the puzzle clock keeps running) or the game set-up (page 3). One call per
// animation frame, after the FLI player has decoded the frame into the work page; it draws
// straight into page 0.
#include <cstdint>

#include "engine/engine_context.hpp"

namespace wtp1::engine {

// command in: 1, 2 or 3 opens that page on the first call of a visit (any other non-zero value
// opens page 1), 0 on every later call. Out: 0 while nothing is chosen; else 10 (quit, also
// Esc on every page), 20 or 30 (middle or bottom drum item; "Neues Puzzle" on page 3), or
// 100 + pieceCount ("Spielbeginn").
void PuzzleMenu(EngineContext& engine, std::int16_t& command);

}  // namespace wtp1::engine

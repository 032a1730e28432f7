#pragma once
#include <cstdint>

#include "engine/puzzle_menu.hpp"
#include "flow/game.hpp"

namespace wtp1::game {

// The program's entry and only control loop; every way out ends the program.
int MainProgram(platform::Pc& pc);
// The same on a game record the caller made, so that a driver can watch the game's state.
int RunGame(Game& game);

// One pass of the selection cycle: choose an animation, preview or set up, play, evaluate.
void SelectionCycle(Game& game);
// The puzzle menu, frame by frame, on the page game.state.command names, until a choice; the
// choice is in command too.
engine::MenuResult PuzzleMenuLoop(Game& game);
void SolutionLoop(Game& game);

// What the play loop does with the key code of a frame.
enum class PlayKeyAction { None, SelectionSound, Quit, NormalPlay, NumberHelp, Pause, GameMenu };
PlayKeyAction playKeyAction(std::int16_t command);

}  // namespace wtp1::game

#pragma once
// The end picture: after a game the complete running animation with the final time, and after a
// time-over a few lines of consolation, until the player clicks or presses Enter or Esc.
#include <cstdint>

#include "engine/engine_context.hpp"
#include "engine/flow_word.hpp"

namespace wtp1::engine {

// Into the page pageFlag names (the flag is toggled). command comes in as the game's end code
// (cmd::Solved, cmd::TimeOver) and becomes cmd::Continue on the left button or Enter, cmd::Quit
// on Esc.
void DrawEndPicture(EngineContext& engine, std::int16_t& pageFlag, std::int16_t& command);

}  // namespace wtp1::engine

#pragma once
// The end picture: after a game the complete running animation with the final time, and after a
// time-over a few lines of consolation, until the player clicks or presses Enter or Esc.
#include <cstdint>

#include "engine/engine_context.hpp"
#include "engine/flow_word.hpp"

namespace wtp1::engine {

// How the player leaves the end picture: not yet, on (the left button or Enter), or out (Esc).
enum class EndChoice { Stay, Continue, Quit };

// Into the page pageFlag names (the flag is toggled). endCode: the game's end code, cmd::Solved
// or cmd::TimeOver (its low byte counts).
EndChoice DrawEndPicture(EngineContext& engine, std::int16_t& pageFlag, std::int16_t endCode);

}  // namespace wtp1::engine

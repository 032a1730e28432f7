#pragma once
// The end picture: after a game the complete running animation with the final time, and after a
// time-over a few lines of consolation, until the player clicks or presses Enter or Esc.
#include <cstdint>

#include "engine/engine_context.hpp"

namespace wtp1::engine {

inline constexpr std::int16_t kCommandContinue = 30;
inline constexpr std::int16_t kCommandQuit = 10;

// Into the page pageFlag names (the flag is toggled). command comes in as the game's end code
// (4 solved, 5 time over) and becomes 30 on the left button or Enter, 10 on Esc.
void DrawEndPicture(EngineContext& engine, std::int16_t& pageFlag, std::int16_t& command);

}  // namespace wtp1::engine

#pragma once
// The command byte that the FLI player carries each frame from the game flow to the puzzle engine
// (the game flow's playCommand).
#include <cstdint>

namespace wtp1::media::play {

inline constexpr std::uint8_t kNormal = 0;
inline constexpr std::uint8_t kStart = 1;         // the player starts the animation afresh
inline constexpr std::uint8_t kNumberHelp = 'H';  // every tile shows its home number
inline constexpr std::uint8_t kPause = 'P';       // the clock and the selection stop
inline constexpr std::uint8_t kNewGame = 255;     // the clock and the selection start again

}  // namespace wtp1::media::play

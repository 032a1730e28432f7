#pragma once
// The puzzle engine's play state; it survives from frame to frame and is reset for each game.
#include <cstdint>

#include "media/play_command.hpp"

namespace wtp1::engine {

inline constexpr std::uint8_t kNoSlot = 255;

namespace play = media::play;

struct PlayState {
  std::uint8_t playMode = play::kNormal;  // play::kNumberHelp, play::kPause or normal play
  std::uint8_t selectedSlot = kNoSlot;
  std::uint8_t targetSlot = kNoSlot;
  std::uint8_t previousSlot = kNoSlot;
  std::uint8_t selectedColumn = 0;
  std::uint8_t selectedRow = 0;
  std::uint8_t previousColumn = 0;
  std::uint8_t previousRow = 0;
  std::uint8_t endFlag = 255;    // 1 solved or time over, 0 after a swap that did not solve
  std::uint8_t gridOriginX = 0;  // 0 pointer not set up yet; 1 or 4 set up
  std::uint8_t cursorFrame = 0;
  std::uint8_t clockMinutes = 0;
  std::uint8_t clockSeconds = 0;
  std::uint8_t lastTickGroup = 0;  // never reset
};

// What the FLI player's new-game command resets.
inline void resetForNewGame(PlayState& s) {
  s.clockMinutes = 0;
  s.clockSeconds = 0;
  s.gridOriginX = 0;
  s.selectedSlot = kNoSlot;
  s.targetSlot = kNoSlot;
  s.previousSlot = kNoSlot;
  s.endFlag = 255;
}

}  // namespace wtp1::engine

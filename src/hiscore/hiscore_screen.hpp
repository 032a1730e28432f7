#pragma once
#include <cstdint>
#include <string>

#include "flow/game.hpp"

namespace wtp1::hiscore {

inline constexpr std::int16_t kModeNamePrompt = 1;
inline constexpr std::int16_t kModeResult = 0;
inline constexpr std::int16_t kModeTooSlow = 2;

// The eight best of the block at hiscoreBase: mode 1 with the name prompt; mode 0 with praise
// and the new row blinking (mode 2 when the result found no place) until a key.
void ShowHiscores(game::Game& game, std::int16_t mode);
// Reads the player's name (1..17 characters) on the screen of mode 1.
std::string EnterPlayerName(game::Game& game);

// "mm:ss" of a time in clock seconds.
std::string clockText(std::int16_t seconds);
// The message of a result that missed the list by d clock seconds.
std::string shortfallText(const text::Catalog& catalog, int d);

}  // namespace wtp1::hiscore

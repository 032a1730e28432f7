#pragma once
#include <cstdint>
#include <string>

#include "flow/game.hpp"

namespace wtp1::selection {

inline constexpr int kEntriesPerPage = 30;
inline constexpr int kHighestNumber = 9999;  // what the number field of animPath can hold

// The animation selection screen: returns with the choice in animPath and menuItem 1 or 2.
void SelectAnimation(game::Game& game);
void RewindListPage(game::Game& game);
void EchoTypedNumber(game::Game& game);

// The number field of animPath: the number right-aligned in 4 characters.
std::string numberField(int number);

}  // namespace wtp1::selection

#pragma once
#include <cstdint>

#include "engine/engine_context.hpp"

namespace wtp1::game {
struct Game;
}

namespace wtp1::engine {

inline constexpr int kHelpPages = 7;

// Draws help page 1..7 (the low byte counts) into page 0 over the background already there.
void ShowHelpPage(EngineContext& engine, std::int16_t page);
// The help pages' own key loop: paging keys, page numbers, 0 back to the list, Esc quits.
void BrowseHelp(game::Game& game);

}  // namespace wtp1::engine

#pragma once
// The set-up page's piece counts and the settings state it shows: the chosen variant and count
// highlighted, the count repeated in the heading.
#include <cstdint>
#include <optional>

#include "engine/engine_context.hpp"

namespace wtp1::engine::menu_settings {

inline constexpr int kFirstCountItem = 4;  // items 4, 5 and 6 are the count rows
inline constexpr int kLastCountItem = 6;

// Choosing a count row: the row's entry after pieceCount when it is in the row (the first after
// the last), else the row's first entry. Items outside 4..6 keep the count.
std::uint8_t NextPieceCount(int item, std::uint8_t pieceCount);

// Where a count's two-character field lies; none for a count the menu does not offer.
struct CountField {
  int x;
  int y;
};
std::optional<CountField> FieldOf(std::uint8_t count);

// The variant lines, the fields of previousPieceCount (plain) and pieceCount (inverse) and the
// count after "enthält", in fgColour; the draw context is left as it was.
void DrawSettingsState(EngineContext& engine);

}  // namespace wtp1::engine::menu_settings

#pragma once
// The eleven puzzle grids: piece count, grid number and label.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wtp1::game {

struct Grid {
  std::int16_t pieces;
  std::int16_t columns;
  std::int16_t rows;
  std::string_view label;
};

// Indexed by gridIndex - 1; the order is that of the labels, not of the counts.
inline constexpr std::array<Grid, 11> kGrids = {{
    {9, 3, 3, "3x3"},
    {12, 4, 3, "4x3"},
    {16, 4, 4, "4x4"},
    {20, 5, 4, "5x4"},
    {18, 6, 3, "6x3"},
    {24, 6, 4, "6x4"},
    {30, 6, 5, "6x5"},
    {36, 6, 6, "6x6"},
    {32, 8, 4, "8x4"},
    {40, 8, 5, "8x5"},
    {48, 8, 6, "8x6"},
}};

// The grid number (1..11) of a piece count, none for a count outside the table.
constexpr std::optional<std::int16_t> gridIndexOf(std::int16_t pieces) {
  for (std::size_t i = 0; i < kGrids.size(); ++i) {
    if (kGrids[i].pieces == pieces) return static_cast<std::int16_t>(i + 1);
  }
  return std::nullopt;
}

constexpr std::string_view gridLabel(std::int16_t gridIndex) {
  if (gridIndex < 1 || gridIndex > static_cast<std::int16_t>(kGrids.size())) return {};
  return kGrids[static_cast<std::size_t>(gridIndex - 1)].label;
}

}  // namespace wtp1::game

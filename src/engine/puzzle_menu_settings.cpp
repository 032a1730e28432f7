/*
 * Keeps the piece counts on offer in one table and derives from it both the next count for a
 * chosen row and the screen field of a count, so that choice and highlight agree.
 * DrawSettingsState reads the variant and the counts from the menu state and repaints them through
 * the shared draw context, whose colours it changes for each part and restores at the end.
 */
#include "engine/puzzle_menu_settings.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/puzzle_menu_screen.hpp"

namespace wtp1::engine::menu_settings {

namespace {

struct Entry {
  std::uint8_t count;
  std::uint8_t fieldOffset;  // 4-pixel groups from x = 200
};

// The last row offers three counts and pads its fourth entry with zeros. used() cuts the padding
// off, so a count of 0 matches nothing and FieldOf returns no field for it.
struct CountRow {
  std::array<Entry, 4> entries;
  std::size_t size;

  std::span<const Entry> used() const { return std::span(entries).first(size); }
};

constexpr std::array<CountRow, 3> kCountRows = {{
    {{{{9, 0}, {12, 6}, {16, 12}, {18, 18}}}, 4},
    {{{{20, 0}, {24, 6}, {30, 12}, {32, 18}}}, 4},
    {{{{36, 0}, {40, 6}, {48, 12}, {0, 0}}}, 3},
}};
// An offset step of 6 groups is 24 pixels, two digits and a blank. The count 30 therefore lies at
// 200 + 4 * 12 = 248.
constexpr int kFieldX = 200;

constexpr std::size_t kVariantCells = 13;  // the item's lit bar, a blank before the name
constexpr int kVariantAItem = 2;
constexpr int kVariantBItem = 3;

const CountRow* rowOf(int item) {
  if (item < kFirstCountItem || item > kLastCountItem) return nullptr;
  return &kCountRows[static_cast<std::size_t>(item - kFirstCountItem)];
}

// Tens digit (a blank below 10) and units digit.
std::vector<std::uint8_t> variantItem(const std::string& name) {
  // The padding gives both variant bars the same width; a name longer than 12 bytes is cut.
  std::vector<std::uint8_t> cells(kVariantCells, ' ');
  std::copy_n(name.begin(), std::min(name.size(), kVariantCells - 1), cells.begin() + 1);
  return cells;
}

std::array<std::uint8_t, 2> countGlyphs(std::uint8_t count) {
  const auto tens = static_cast<std::uint8_t>(count / 10 % 10);
  return {static_cast<std::uint8_t>(tens == 0 ? ' ' : '0' + tens),
          static_cast<std::uint8_t>('0' + count % 10)};
}

void setColours(text::DrawContext& draw, std::uint8_t fg, std::uint8_t bg) {
  draw.fgColour = fg;
  draw.bgColour = bg;
}

void drawField(EngineContext& engine, std::uint8_t count) {
  if (const auto field = FieldOf(count)) {
    menu_screen::DrawBytes(engine.text, countGlyphs(count), field->x, field->y);
  }
}

}  // namespace

std::uint8_t NextPieceCount(int item, std::uint8_t pieceCount) {
  const CountRow* row = rowOf(item);
  if (row == nullptr) return pieceCount;
  const auto entries = row->used();
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [pieceCount](const Entry& e) { return e.count == pieceCount; });
  if (found == entries.end()) return entries.front().count;
  // The modulus wraps within the row: 18 is entry 3 of 4, so the next is (3 + 1) % 4 = 0, the
  // count 9. In the last row 48 wraps to 36.
  const auto next = static_cast<std::size_t>(found - entries.begin() + 1) % entries.size();
  return entries[next].count;
}

std::optional<CountField> FieldOf(std::uint8_t count) {
  for (int item = kFirstCountItem; item <= kLastCountItem; ++item) {
    for (const Entry& e : rowOf(item)->used()) {
      if (e.count == count) {
        return CountField{kFieldX + 4 * e.fieldOffset, menu_screen::itemTextY(item)};
      }
    }
  }
  return std::nullopt;
}

void DrawSettingsState(EngineContext& engine) {
  text::DrawContext& draw = engine.draw;
  const text::DrawContext saved = draw;
  const std::uint8_t c = draw.fgColour;
  // Any value other than 1 shows variant A as the chosen one.
  const bool variantB = engine.menu.puzzleVariant == 1;

  setColours(draw, variantB ? c : 0, variantB ? 0 : c);
  menu_screen::DrawBytes(engine.text, variantItem(engine.catalog.text("Variante A")),
                         menu_screen::kTextX, menu_screen::itemTextY(kVariantAItem));
  setColours(draw, variantB ? 0 : c, variantB ? c : 0);
  menu_screen::DrawBytes(engine.text, variantItem(engine.catalog.text("Variante B")),
                         menu_screen::kTextX, menu_screen::itemTextY(kVariantBItem));

  setColours(draw, c, 0);
  // The previous count is redrawn plain before the current one is drawn inverse. In the other
  // order the highlight would be lost when both are the same count.
  drawField(engine, engine.menu.previousPieceCount);
  setColours(draw, 0, c);
  drawField(engine, engine.menu.pieceCount);

  setColours(draw, c, 0);
  menu_screen::DrawBytes(engine.text, countGlyphs(engine.menu.pieceCount), menu_screen::kCountX,
                         menu_screen::kCountY);
  draw = saved;
}

}  // namespace wtp1::engine::menu_settings

/*
 * Keeps the cells row by row in one fixed array, of which only the first rows_ rows belong to the
 * screen. Printing stores a cell at the cursor and then moves it; a line feed on the last row
 * scrolls the text instead of moving the cursor, so the cursor stays on the screen.
 */
#include "platform/vga_text.hpp"

#include <algorithm>

namespace wtp1::platform {

void TextScreen::reset(int rows) {
  rows_ = std::clamp(rows, 1, kMaxRows);
  clear(textAttribute(7, 0));
}

void TextScreen::clear(std::uint8_t attribute) {
  std::fill(cells_.begin(), cells_.end(), TextCell{' ', attribute});
  cursor_ = {};
}

void TextScreen::setCursor(int row, int column) {
  cursor_ = {std::clamp(row, 0, rows_ - 1), std::clamp(column, 0, kColumns - 1)};
}

void TextScreen::write(std::string_view cp437, std::uint8_t attribute) {
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\r') {
      cursor_.column = 0;
    } else if (byte == '\n') {
      lineFeed(attribute);
    } else {
      mutableRow(cursor_.row)[static_cast<std::size_t>(cursor_.column)] = {byte, attribute};
      // The wrap comes with the 80th character, not before the 81st: a full line followed by CR LF
      // leaves an empty row below it.
      if (++cursor_.column == kColumns) {
        cursor_.column = 0;
        lineFeed(attribute);
      }
    }
  }
}

TextCell TextScreen::cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return {};
  return this->row(row)[static_cast<std::size_t>(column)];
}

std::span<const TextCell, TextScreen::kColumns> TextScreen::row(int row) const {
  const auto first = static_cast<std::size_t>(std::clamp(row, 0, rows_ - 1) * kColumns);
  return std::span<const TextCell, kColumns>(cells_.data() + first, kColumns);
}

void TextScreen::lineFeed(std::uint8_t attribute) {
  if (cursor_.row + 1 < rows_) {
    ++cursor_.row;
    return;
  }
  const auto visible = static_cast<std::ptrdiff_t>(rows_ * kColumns);
  // The target starts before the source, so the overlapping forward copy is sound. With 25 rows,
  // cells 80 to 1999 move to 0 to 1919.
  std::copy(cells_.begin() + kColumns, cells_.begin() + visible, cells_.begin());
  const auto last = mutableRow(rows_ - 1);
  std::fill(last.begin(), last.end(), TextCell{' ', attribute});
}

std::span<TextCell, TextScreen::kColumns> TextScreen::mutableRow(int row) {
  const auto first = static_cast<std::size_t>(row * kColumns);
  return std::span<TextCell, kColumns>(cells_.data() + first, kColumns);
}

}  // namespace wtp1::platform

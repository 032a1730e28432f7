#pragma once
// The text layer of the BIOS text screens: 80 columns of (character, attribute) cells, a cursor,
// and the teletype output that prints at the cursor, wraps and scrolls.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace wtp1::platform {

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;  // background in the high nibble, foreground in the low one
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

struct TextCursor {
  int row = 0;
  int column = 0;
  friend bool operator==(const TextCursor&, const TextCursor&) = default;
};

constexpr std::uint8_t textAttribute(std::uint8_t foreground, std::uint8_t background) {
  return static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kMaxRows = 30;

  // A fresh screen of the given height (clamped to 1..30): blanks in grey on black, cursor home.
  void reset(int rows);
  int rows() const { return rows_; }

  // Every cell becomes a blank in the attribute; the cursor goes home.
  void clear(std::uint8_t attribute);
  // Positions outside the screen are pulled to its nearest edge.
  void setCursor(int row, int column);
  TextCursor cursor() const { return cursor_; }

  // Teletype output of code page 437 bytes: CR returns to column 0, LF moves down a row, every
  // other byte is printed; past column 79 the cursor wraps, below the last row the screen
  // scrolls and the new row is blank in the attribute.
  void write(std::string_view cp437, std::uint8_t attribute);

  // A blank for positions outside the screen.
  TextCell cell(int row, int column) const;
  std::span<const TextCell, kColumns> row(int row) const;

 private:
  void lineFeed(std::uint8_t attribute);
  std::span<TextCell, kColumns> mutableRow(int row);

  std::array<TextCell, kColumns * kMaxRows> cells_{};
  int rows_ = 25;
  TextCursor cursor_;
};

}  // namespace wtp1::platform

/*
 * Pins down the conversions between code page 437 bytes, Unicode characters and UTF-8 text.
 * Decoding turns malformed UTF-8 into replacement characters, while conversion to code page 437
 * drops bad bytes along with characters the page lacks. Tables of literal values hold both
 * directions to fixed results and not merely to each other.
 */
#include "platform/codepage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wtp1::platform {
namespace {

constexpr char32_t kBad = kReplacementCharacter;

// The full round trip also proves that no two bytes share a Unicode character.
TEST(CodepageTest, EveryByteRoundTripsThroughUnicodeAndUtf8) {
  std::string all;
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(cp437FromUnicode(unicodeFromCp437(byte)), byte) << "code " << code;
    all.push_back(static_cast<char>(byte));
  }
  EXPECT_EQ(cp437FromUtf8(utf8FromCp437(all)), all);
}

TEST(CodepageTest, BytesShowThePcCharacters) {
  struct Case {
    std::uint8_t code;
    char32_t character;
  };
  for (const Case c :
       {Case{0x00, U'\0'}, Case{0x01, U'☺'}, Case{0x03, U'♥'}, Case{0x10, U'►'}, Case{0x18, U'↑'},
        Case{0x19, U'↓'}, Case{0x7F, U'⌂'}, Case{0x9B, U'¢'}, Case{0x9D, U'¥'}, Case{0xAF, U'»'},
        Case{0xDB, U'█'}, Case{0xE1, U'ß'}, Case{0xFB, U'√'}, Case{0xFF, U'\u00A0'}}) {
    EXPECT_EQ(unicodeFromCp437(c.code), c.character) << "code " << int(c.code);
  }
}

// Different characters may end in one byte: ß and its look-alike β both give 0xE1. A tab keeps its
// code here, although a low byte such as 0x03 becomes a symbol in the other direction.
TEST(CodepageTest, TextConvertsFromUtf8) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
  };
  const std::vector<Case> cases = {
      {"ASCII", "Puzzle 3x3!", "Puzzle 3x3!"},
      {"umlauts", "äöüÄÖÜß", "\x84\x94\x81\x8E\x99\x9A\xE1"},
      {"box drawing", "╔═╗║╚╝", "\xC9\xCD\xBB\xBA\xC8\xBC"},
      {"graphic symbols", "☺♥↑↓", "\x01\x03\x18\x19"},
      {"control characters stay", "a\tb\r\n", "a\tb\r\n"},
      {"unknown characters dropped", "1€2ø3日本4😀", "1234"},
      {"look-alikes", "βΩ", "\xE1\xEA"},
      {"bad bytes dropped", "\xFF\xC3\xA4\xC3", "\x84"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437FromUtf8(c.utf8), c.cp437) << c.what;
}

TEST(CodepageTest, TextConvertsToUtf8) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the e
  // would be one.
  EXPECT_EQ(utf8FromCp437("Gr\x81\xE1"
                          "e \x03"),
            "Grüße ♥");
  EXPECT_EQ(utf8FromCp437(std::string("a\0b", 3)), std::string("a\0b", 3));
}

// A sequence cut short gives one replacement, and the byte that broke it is read afresh: E2 95 41
// becomes kBad, A. Where the second byte is out of range for its lead, as in E0 80 AF, the lead is
// bad alone and the bytes after it are bad one by one.
TEST(CodepageTest, DecoderSurvivesMalformedUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string decoded;
  };
  const std::vector<Case> cases = {
      {"two, three and four bytes", "\xC3\xA4\xE2\x95\x94\xF0\x9F\x98\x80", U"ä╔😀"},
      {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"lone continuation byte",
       "\x80"
       "A",
       {kBad, U'A'}},
      {"bytes that never start a character",
       "\xC0\xC1\xF5\xFF"
       "A",
       {kBad, kBad, kBad, kBad, U'A'}},
      {"cut off at the end", "A\xE2\x95", {U'A', kBad}},
      {"cut off by a new character",
       "\xE2\x95"
       "A",
       {kBad, U'A'}},
      {"overlong two bytes", "\xC0\xAF", {kBad, kBad}},
      {"overlong three bytes", "\xE0\x80\xAF", {kBad, kBad, kBad}},
      {"surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
      {"four-byte start cut by ASCII",
       "\xF0\x9F\x98"
       "B",
       {kBad, U'B'}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.decoded) << c.what;
}

TEST(CodepageTest, EncoderWritesShortestFormsAndReplacesTheUnencodable) {
  struct Case {
    char32_t character;
    std::string utf8;
  };
  // The values sit on both sides of each length limit: 0x7FF still fits two bytes, 0x800 needs
  // three.
  for (const Case& c : {Case{0x7F, "\x7F"}, Case{0x80, "\xC2\x80"}, Case{0x7FF, "\xDF\xBF"},
                        Case{0x800, "\xE0\xA0\x80"}, Case{0xFFFF, "\xEF\xBF\xBF"},
                        Case{0x10000, "\xF0\x90\x80\x80"}, Case{0x10FFFF, "\xF4\x8F\xBF\xBF"},
                        Case{0xD800, "\xEF\xBF\xBD"}, Case{0x110000, "\xEF\xBF\xBD"}}) {
    std::string out;
    appendUtf8(out, c.character);
    EXPECT_EQ(out, c.utf8) << "U+" << std::hex << std::uint32_t(c.character);
    // Surrogates and values above 0x10FFFF were written as the replacement character, so they
    // cannot come back as themselves.
    if (c.character <= 0x10FFFF && (c.character < 0xD800 || c.character > 0xDFFF)) {
      EXPECT_EQ(decodeUtf8(out), std::u32string(1, c.character));
    }
  }
}

}  // namespace
}  // namespace wtp1::platform

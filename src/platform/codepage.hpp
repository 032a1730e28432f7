#pragma once
// Code page 437, the character set of the PC's text and of its built-in fonts, against Unicode.
// The one table lives here; the font generator and the window's text input both go through it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wtp1::platform {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// The character a code page 437 byte shows; 0x01..0x1F and 0x7F are the PC's graphic symbols.
char32_t unicodeFromCp437(std::uint8_t code);
// The byte for a character, if code page 437 has it. The control characters U+0001..U+001F and
// U+007F give their own byte, so text with tabs or line ends passes unchanged.
std::optional<std::uint8_t> cp437FromUnicode(char32_t character);

// One code point from position pos of UTF-8 text, advancing pos past it. A malformed, overlong,
// surrogate or cut-off sequence gives U+FFFD and skips only its longest valid-looking start, so
// the next character survives. pos must be below text.size().
char32_t decodeUtf8At(std::string_view text, std::size_t& pos);
std::u32string decodeUtf8(std::string_view text);
// Code points above U+10FFFF and surrogates are written as U+FFFD.
void appendUtf8(std::string& out, char32_t character);

// Letter case as DOS changes it: a to z, and the national letters that have both forms in the
// code page (a umlaut 84h and 8Eh, o umlaut 94h and 99h, u umlaut 81h and 9Ah, e acute 82h and
// 90h, a ring 86h and 8Fh, ae 91h and 92h, n tilde A4h and A5h, c cedilla 87h and 80h). Every
// other byte, the sharp s E1h among them, stays as it is.
std::uint8_t cp437UpperCase(std::uint8_t code);
std::uint8_t cp437LowerCase(std::uint8_t code);

// Every byte as the character it shows, the control range as its symbols (0x03 gives U+2665).
std::string utf8FromCp437(std::string_view cp437);
// Characters that code page 437 lacks, and malformed bytes, are dropped.
std::string cp437FromUtf8(std::string_view utf8);

}  // namespace wtp1::platform

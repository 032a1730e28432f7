/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. Bytes turn into characters
 * by indexing one table; the way back is a binary search in a sorted table that the compiler
 * builds from the first one, a few look-alikes and the control characters. The string functions
 * chain these lookups with the UTF-8 decoder and encoder, one character at a time. Apart from the
 * strings passed in there is no state, and malformed input gives replacement characters, not
 * errors.
 */
#include "platform/codepage.hpp"

#include <algorithm>
#include <array>

namespace wtp1::platform {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

struct ReverseEntry {
  char32_t character;
  std::uint8_t code;
};

// Look-alikes that text from elsewhere uses for the same glyph (Greek beta for the sharp s, the
// ohm sign for omega, ...).
constexpr std::array<ReverseEntry, 9> kAliases = {{
    {0x03B2, 0xE1},
    {0x03BC, 0xE6},
    {0x2126, 0xEA},
    {0x2205, 0xED},
    {0x2208, 0xEE},
    {0x22C5, 0xF9},
    {0x212B, 0x8F},
    {0x25B6, 0x10},
    {0x25C0, 0x11},
}};

struct CasePair {
  std::uint8_t lower;
  std::uint8_t upper;
};

// Both case functions scan these pairs, one in each direction, so a letter belongs in one pair
// only, or changing its case and back would not restore it.
constexpr std::array<CasePair, 8> kNationalCasePairs = {{
    {0x84, 0x8E},
    {0x94, 0x99},
    {0x81, 0x9A},
    {0x82, 0x90},
    {0x86, 0x8F},
    {0x91, 0x92},
    {0xA4, 0xA5},
    {0x87, 0x80},
}};

constexpr std::size_t kControlCount = 0x20;  // U+0000..U+001F, plus U+007F below

// The sorted inverse of kCp437. Several characters may share a byte: both U+263A and U+0001 give
// 0x01. The size must match the entries written exactly, 255 + 9 + 32 + 1 = 297, because an
// unfilled entry would be a second U+0000.
constexpr auto kReverse = [] {
  std::array<ReverseEntry, 256 + kAliases.size() + kControlCount> table{};
  std::size_t n = 0;
  // Starts at 1 because the control loop below adds U+0000; taking it here too would make a
  // duplicate.
  for (std::size_t code = 1; code < 256; ++code) {
    table[n++] = {kCp437[code], static_cast<std::uint8_t>(code)};
  }
  for (const ReverseEntry& alias : kAliases) table[n++] = alias;
  for (std::size_t code = 0; code < kControlCount; ++code) {
    table[n++] = {static_cast<char32_t>(code), static_cast<std::uint8_t>(code)};
  }
  table[n++] = {0x7F, 0x7F};
  // An insertion sort: std::sort is not constexpr in every standard library we build with.
  for (std::size_t i = 1; i < table.size(); ++i) {
    for (std::size_t j = i; j > 0 && table[j].character < table[j - 1].character; --j) {
      std::swap(table[j], table[j - 1]);
    }
  }
  return table;
}();

// The search returns the first match, so a duplicate would leave one of its bytes unreachable. An
// alias that repeats a character of the table stops the build here.
static_assert(std::adjacent_find(kReverse.begin(), kReverse.end(),
                                 [](const ReverseEntry& a, const ReverseEntry& b) {
                                   return a.character == b.character;
                                 }) == kReverse.end(),
              "every character must map to one byte");

// What a lead byte tells about its sequence: the total length in bytes, the lead's own share of
// the value, and the limits for the byte that follows.
struct SequenceStart {
  int length;
  std::uint8_t lowBits;
  // The allowed range of the second byte rules out overlong forms, surrogates and values above
  // U+10FFFF in one place.
  std::uint8_t secondMin;
  std::uint8_t secondMax;
};

// Gives nothing for bytes that cannot start a multi-byte sequence: 0x80 to 0xBF only continue one,
// 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards would exceed U+10FFFF.
constexpr std::optional<SequenceStart> sequenceStart(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return SequenceStart{2, std::uint8_t(lead & 0x1F), 0x80, 0xBF};
  // A second byte below 0xA0 would encode a value under U+0800, which fits in two bytes.
  if (lead == 0xE0) return SequenceStart{3, 0x00, 0xA0, 0xBF};
  // Must come before the general range, which includes 0xED: from 0xA0 on, the second byte would
  // lead into the surrogates at U+D800.
  if (lead == 0xED) return SequenceStart{3, 0x0D, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return SequenceStart{3, std::uint8_t(lead & 0x0F), 0x80, 0xBF};
  if (lead == 0xF0) return SequenceStart{4, 0x00, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return SequenceStart{4, std::uint8_t(lead & 0x07), 0x80, 0xBF};
  if (lead == 0xF4) return SequenceStart{4, 0x04, 0x80, 0x8F};
  return std::nullopt;
}

}  // namespace

char32_t unicodeFromCp437(std::uint8_t code) {
  return kCp437[code];
}

std::optional<std::uint8_t> cp437FromUnicode(char32_t character) {
  // Finds the first entry not below the character, which need not be equal, hence the check that
  // follows.
  const auto it =
      std::lower_bound(kReverse.begin(), kReverse.end(), character,
                       [](const ReverseEntry& entry, char32_t c) { return entry.character < c; });
  if (it == kReverse.end() || it->character != character) return std::nullopt;
  return it->code;
}

std::uint8_t cp437UpperCase(std::uint8_t code) {
  if (code >= 'a' && code <= 'z') return static_cast<std::uint8_t>(code - 'a' + 'A');
  for (const CasePair& pair : kNationalCasePairs) {
    if (code == pair.lower) return pair.upper;
  }
  return code;
}

std::uint8_t cp437LowerCase(std::uint8_t code) {
  if (code >= 'A' && code <= 'Z') return static_cast<std::uint8_t>(code - 'A' + 'a');
  for (const CasePair& pair : kNationalCasePairs) {
    if (code == pair.upper) return pair.lower;
  }
  return code;
}

char32_t decodeUtf8At(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  const auto start = sequenceStart(lead);
  if (!start) {
    ++pos;
    return kReplacementCharacter;
  }
  // Each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as U+20AC.
  char32_t value = start->lowBits;
  for (int i = 1; i < start->length; ++i) {
    const std::size_t at = pos + static_cast<std::size_t>(i);
    // The zero stands in past the end of the text, so a cut-off sequence is never read beyond its
    // last byte.
    const auto byte = at < text.size() ? static_cast<std::uint8_t>(text[at]) : std::uint8_t{0};
    const std::uint8_t min = i == 1 ? start->secondMin : std::uint8_t{0x80};
    const std::uint8_t max = i == 1 ? start->secondMax : std::uint8_t{0xBF};
    if (at >= text.size() || byte < min || byte > max) {
      // Stops at the offending byte without consuming it: in E2 82 41 the first two bytes give one
      // U+FFFD and the 41 is decoded next as A. As i starts at 1, pos moves on by at least one
      // byte, so callers' loops end.
      pos = at;
      return kReplacementCharacter;
    }
    value = (value << 6) | (byte & 0x3Fu);
  }
  pos += static_cast<std::size_t>(start->length);
  return value;
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  // Every code point uses up at least one byte, so this is room enough for any input.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(decodeUtf8At(text, pos));
  return out;
}

void appendUtf8(std::string& out, char32_t character) {
  // The replacement happens before the length is chosen, so it is written as an ordinary
  // three-byte character.
  if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    character = kReplacementCharacter;
  }
  const auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    // U+00E9 has 3 above its low six bits and 0x29 in them, which gives C3 A9.
    put(0xC0 | (character >> 6));
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | (character >> 12));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  } else {
    put(0xF0 | (character >> 18));
    put(0x80 | ((character >> 12) & 0x3F));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  }
}

std::string utf8FromCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // The cast matters where char is signed: byte 0xE1 would otherwise be negative. It becomes
  // U+00DF, written as C3 9F.
  for (const char c : cp437) appendUtf8(out, unicodeFromCp437(static_cast<std::uint8_t>(c)));
  return out;
}

// Restores any text that utf8FromCp437 made. The opposite round trip does not hold for control
// characters: a tab becomes byte 0x09, which that function shows as U+25CB.
std::string cp437FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    // U+FFFD has no entry in the reverse table, so malformed bytes drop out by the same test as
    // characters the code page lacks.
    if (const auto code = cp437FromUnicode(decodeUtf8At(utf8, pos))) {
      out.push_back(static_cast<char>(*code));
    }
  }
  return out;
}

}  // namespace wtp1::platform

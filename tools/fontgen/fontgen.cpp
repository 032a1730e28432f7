// Builds the video BIOS's code page 437 character sets from Debian's console fonts and writes
// them as a C++ source file. The 8x16 set is placed glyph by glyph through the font's Unicode
// table; the 8x14 set comes from a code page 865 font, which differs from 437 in three places
// that a second font fills in, and whose ä has its dots mended.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.hpp"
#include "platform/little_endian.hpp"
#include "platform/replacing_file.hpp"

namespace {

using wtp1::platform::decodeUtf8At;
using wtp1::platform::readLe16;
using wtp1::platform::readLe32;
using wtp1::platform::unicodeFromCp437;

constexpr std::size_t kCodes = 256;
constexpr std::size_t kMaxFileBytes = 4 << 20;  // console fonts are a few KB
constexpr std::uint16_t kPsf1Magic = 0x0436;
constexpr std::uint32_t kPsf2Magic = 0x864AB572;

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PsfFont {
  std::string path;
  int height = 0;
  std::size_t count = 0;
  std::vector<std::uint8_t> rows;              // height bytes per glyph, one byte per row
  std::vector<std::vector<char32_t>> unicode;  // per glyph; empty when the file has no table

  std::span<const std::uint8_t> glyph(std::size_t index) const {
    return std::span(rows).subspan(index * static_cast<std::size_t>(height),
                                   static_cast<std::size_t>(height));
  }

  std::optional<std::size_t> glyphFor(char32_t character) const {
    for (std::size_t i = 0; i < unicode.size(); ++i) {
      for (const char32_t c : unicode[i]) {
        if (c == character) return i;
      }
    }
    return std::nullopt;
  }
};

std::vector<std::uint8_t> readGzip(const std::string& path) {
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
  if (!file) throw FontError(path + ": cannot open");
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 16384> chunk{};
  while (true) {
    const int n = gzread(file.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) {
      int code = 0;
      throw FontError(path + ": cannot read: " + gzerror(file.get(), &code));
    }
    if (n == 0) break;
    data.insert(data.end(), chunk.begin(), chunk.begin() + n);
    if (data.size() > kMaxFileBytes) throw FontError(path + ": too large for a console font");
  }
  return data;
}

void requireSize(const PsfFont& font, std::span<const std::uint8_t> data, std::size_t needed,
                 const char* what) {
  if (data.size() < needed) {
    throw FontError(font.path + ": file too short for its " + std::string(what) + " (" +
                    std::to_string(data.size()) + " of " + std::to_string(needed) + " bytes)");
  }
}

void readGlyphs(PsfFont& font, std::span<const std::uint8_t> data, std::size_t offset) {
  const std::size_t bytes = font.count * static_cast<std::size_t>(font.height);
  requireSize(font, data, offset + bytes, "glyphs");
  font.rows.assign(data.begin() + static_cast<std::ptrdiff_t>(offset),
                   data.begin() + static_cast<std::ptrdiff_t>(offset + bytes));
}

// Entries of 16-bit values: single characters, then after 0xFFFE the sequences, which a
// character set without combining cannot use; 0xFFFF ends the glyph's entry.
void readPsf1Table(PsfFont& font, std::span<const std::uint8_t> data, std::size_t at) {
  font.unicode.resize(font.count);
  for (auto& entry : font.unicode) {
    bool inSequences = false;
    while (true) {
      requireSize(font, data, at + 2, "Unicode table");
      const auto value = readLe16(data, at);
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) inSequences = true;
      if (!inSequences) entry.push_back(value);
    }
  }
}

// Entries of UTF-8 characters, 0xFE before the sequences, 0xFF at the end of each glyph's entry.
void readPsf2Table(PsfFont& font, std::span<const std::uint8_t> data, std::size_t at) {
  font.unicode.resize(font.count);
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  for (auto& entry : font.unicode) {
    const std::size_t end = text.find('\xFF', at);
    if (end == std::string_view::npos) {
      throw FontError(font.path + ": file too short for its Unicode table");
    }
    const std::string_view singles = text.substr(at, std::min(text.find('\xFE', at), end) - at);
    for (std::size_t pos = 0; pos < singles.size();) entry.push_back(decodeUtf8At(singles, pos));
    at = end + 1;
  }
}

PsfFont parsePsf1(PsfFont font, std::span<const std::uint8_t> data) {
  requireSize(font, data, 4, "header");
  const std::uint8_t mode = data[2];
  font.height = data[3];
  font.count = (mode & 0x01) != 0 ? 512 : 256;
  readGlyphs(font, data, 4);
  if ((mode & 0x06) != 0) readPsf1Table(font, data, 4 + font.rows.size());
  return font;
}

PsfFont parsePsf2(PsfFont font, std::span<const std::uint8_t> data) {
  requireSize(font, data, 32, "header");
  const std::uint32_t headerSize = readLe32(data, 8);
  const std::uint32_t flags = readLe32(data, 12);
  const std::uint32_t count = readLe32(data, 16);
  const std::uint32_t charSize = readLe32(data, 20);
  const std::uint32_t height = readLe32(data, 24);
  const std::uint32_t width = readLe32(data, 28);
  if (width != 8)
    throw FontError(font.path + ": glyphs are " + std::to_string(width) + " wide, not 8");
  if (height == 0 || height > 64 || charSize != height || headerSize < 32 || count > 65536) {
    throw FontError(font.path + ": inconsistent PSF2 header");
  }
  font.height = static_cast<int>(height);
  font.count = count;
  readGlyphs(font, data, headerSize);
  if ((flags & 0x01) != 0) readPsf2Table(font, data, headerSize + font.rows.size());
  return font;
}

PsfFont loadFont(const std::string& path, int height, bool needsUnicode) {
  const std::vector<std::uint8_t> data = readGzip(path);
  PsfFont font;
  font.path = path;
  if (data.size() >= 4 && readLe32(data, 0) == kPsf2Magic) {
    font = parsePsf2(std::move(font), data);
  } else if (data.size() >= 2 && readLe16(data, 0) == kPsf1Magic) {
    font = parsePsf1(std::move(font), data);
  } else {
    throw FontError(path + ": not a PSF font (bad magic)");
  }
  if (font.height != height) {
    throw FontError(path + ": glyphs are " + std::to_string(font.height) + " rows high, not " +
                    std::to_string(height));
  }
  if (font.count < kCodes) throw FontError(path + ": fewer than 256 glyphs");
  if (needsUnicode && font.unicode.empty()) throw FontError(path + ": has no Unicode table");
  return font;
}

// The BIOS draws nothing for NUL, the space and the no-break space, whatever a console font has.
bool isBlank(std::size_t code) {
  return code == 0x00 || code == 0x20 || code == 0xFF;
}

std::string hex(std::uint32_t value, int digits) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%0*X", digits, value);
  return text.data();
}

std::span<const std::uint8_t> glyphByUnicode(const PsfFont& font, std::size_t code) {
  const char32_t character = unicodeFromCp437(static_cast<std::uint8_t>(code));
  const auto index = font.glyphFor(character);
  if (!index) {
    throw FontError(font.path + ": no glyph for code page 437 character 0x" +
                    hex(static_cast<std::uint32_t>(code), 2) + " (U+" + hex(character, 4) + ")");
  }
  return font.glyph(*index);
}

using CharacterSet = std::vector<std::uint8_t>;

void place(CharacterSet& set, int height, std::size_t code, std::span<const std::uint8_t> glyph) {
  std::copy(glyph.begin(), glyph.end(),
            set.begin() + static_cast<std::ptrdiff_t>(code * static_cast<std::size_t>(height)));
}

CharacterSet build8x16(const PsfFont& font) {
  CharacterSet set(kCodes * 16, 0);
  for (std::size_t code = 0; code < kCodes; ++code) {
    if (!isBlank(code)) place(set, 16, code, glyphByUnicode(font, code));
  }
  return set;
}

// Where code page 865 has other letters than 437: ¢, ¥ and » instead of ø, Ø and ¤.
constexpr std::array<std::size_t, 3> kNot865 = {0x9B, 0x9D, 0xAF};

// The code page 865 font gives ä (84h) the dots of ö, the right one a column beyond the a's
// stem, over its tail: off the letter. The a stands on the rows and stems of the u, so ä takes
// the dots of ü (81h): every row above the a's first inked row.
void placeUmlautDotsOverA(CharacterSet& set) {
  constexpr std::size_t kHeight = 14;
  constexpr std::size_t kSmallA = 0x61;
  constexpr std::size_t kUmlautA = 0x84;
  constexpr std::size_t kUmlautU = 0x81;
  constexpr std::size_t kSmallU = 0x75;
  std::size_t body = 0;
  while (body < kHeight && set[kSmallA * kHeight + body] == 0) ++body;
  for (std::size_t row = 0; row < body; ++row) {
    if (set[kSmallU * kHeight + row] != 0) return;  // a u taller than the a: no dots to take
  }
  for (std::size_t row = 0; row < body; ++row) {
    set[kUmlautA * kHeight + row] = set[kUmlautU * kHeight + row];
  }
}

CharacterSet build8x14(const PsfFont& cp865, const PsfFont& patch) {
  CharacterSet set(kCodes * 14, 0);
  for (std::size_t code = 0; code < kCodes; ++code) {
    if (!isBlank(code)) place(set, 14, code, cp865.glyph(code));
  }
  for (const std::size_t code : kNot865) place(set, 14, code, glyphByUnicode(patch, code));
  placeUmlautDotsOverA(set);
  return set;
}

void writeArray(std::ostream& out, const CharacterSet& set, int height) {
  out << "const std::array<std::uint8_t, kGlyphCount * " << height << "> kFont8x" << height
      << "{\n";
  for (std::size_t code = 0; code < kCodes; ++code) {
    out << "   ";
    for (int row = 0; row < height; ++row) {
      out << " 0x" << hex(set[code * static_cast<std::size_t>(height) + row], 2) << ",";
    }
    out << "  // 0x" << hex(static_cast<std::uint32_t>(code), 2) << "\n";
  }
  out << "};\n";
}

void writeSource(const std::string& path, const CharacterSet& set16, const CharacterSet& set14) {
  std::ostringstream out;
  out << "// Generated by fontgen from the console fonts at build time. Do not edit.\n"
      << "#include \"platform/fonts.hpp\"\n\nnamespace wtp1::platform {\n\n";
  writeArray(out, set16, 16);
  out << "\n";
  writeArray(out, set14, 14);
  out << "\n}  // namespace wtp1::platform\n";
  // Whole or not at all: a failed run never leaves a half file that the build would take as up
  // to date.
  wtp1::platform::ReplacingFile file(path);
  if (!file.write(out.str()) || file.commit() != wtp1::platform::ReplacingFile::Commit::done) {
    throw FontError(path + ": cannot write: " + std::strerror(file.error()));
  }
}

struct Options {
  std::string font16;
  std::string font14;
  std::string patch14;
  std::string out;
};

std::optional<Options> parseOptions(std::span<char*> args) {
  Options options;
  const std::map<std::string_view, std::string*> targets = {{"--font16", &options.font16},
                                                            {"--font14", &options.font14},
                                                            {"--patch14", &options.patch14},
                                                            {"--out", &options.out}};
  for (std::size_t i = 1; i < args.size(); i += 2) {
    const auto target = targets.find(args[i]);
    if (target == targets.end() || i + 1 >= args.size()) return std::nullopt;
    *target->second = args[i + 1];
  }
  for (const auto& [name, value] : targets) {
    if (value->empty()) return std::nullopt;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parseOptions(std::span(argv, static_cast<std::size_t>(argc)));
  if (!options) {
    std::fputs(
        "usage: fontgen --font16 F.psf.gz --font14 F.psf.gz --patch14 F.psf.gz --out F.cpp\n",
        stderr);
    return 2;
  }
  try {
    const PsfFont font16 = loadFont(options->font16, 16, true);
    const PsfFont font14 = loadFont(options->font14, 14, false);
    const PsfFont patch14 = loadFont(options->patch14, 14, true);
    writeSource(options->out, build8x16(font16), build8x14(font14, patch14));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fontgen: %s\n", error.what());
    return 1;
  }
  return 0;
}

/*
 * Checks the glyph bitmaps and the tool that generates them. The first half reads glyphs at
 * heights 16 and 14 and tests their shape: runs of pixels, amount of ink, blank rows and symmetry.
 * The second half builds PSF fonts in memory, writes them gzipped to a temporary folder, runs
 * fontgen on them in a shell and parses the source it writes back into bytes. Marker values in the
 * first two rows of a made-up glyph show where it ended up.
 */
#include "platform/fonts.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::platform {
namespace {

using Rows = std::vector<std::uint8_t>;

Rows glyph(std::uint8_t ch, int height) {
  const auto rows = glyphRows(ch, height);
  return Rows(rows.begin(), rows.end());
}

int ink(const Rows& rows) {
  int n = 0;
  for (const std::uint8_t r : rows) n += std::popcount(r);
  return n;
}

// A run is counted at its leftmost pixel: one that is set while its left neighbour is clear, with
// the edge of the cell taken as clear. For 0x66, 01100110, bits 6 and 2 qualify, so the result is
// 2; for 0xFF only bit 7 does.
int runsOfInk(std::uint8_t row) {
  int runs = 0;
  for (int bit = 7; bit >= 0; --bit) {
    const bool on = (row >> bit) & 1;
    const bool leftOn = bit < 7 && ((row >> (bit + 1)) & 1);
    if (on && !leftOn) ++runs;
  }
  return runs;
}

// Drops blank rows inside the glyph as well as around it, so front() and back() of the result are
// inked. A blank glyph gives an empty vector, which has neither.
Rows withoutBlankRows(Rows rows) {
  std::erase(rows, 0);
  return rows;
}

// Gives rows.size() for a blank glyph, so check the result before using it as an index.
std::size_t firstInkedRow(const Rows& rows) {
  return static_cast<std::size_t>(std::ranges::find_if(rows, [](auto r) { return r != 0; }) -
                                  rows.begin());
}

class FontsTest : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Fonts, FontsTest, testing::Values(16, 14),
                         [](const auto& p) { return "Height" + std::to_string(p.param); });

TEST_P(FontsTest, CapitalAHasAnApexAndTwoLegs) {
  const Rows a = glyph('A', GetParam());
  const Rows body = withoutBlankRows(a);
  ASSERT_GE(body.size(), 6u);
  EXPECT_EQ(runsOfInk(body.front()), 1) << "the apex";
  EXPECT_EQ(runsOfInk(body.back()), 2) << "the feet of the legs";
  // The search starts after the apex. A bar is one unbroken run of at least five pixels, which two
  // separate legs cannot give.
  EXPECT_TRUE(std::ranges::any_of(body.begin() + 1, body.end(), [](auto r) {
    return runsOfInk(r) == 1 && std::popcount(r) >= 5;
  })) << "the cross bar";
}

TEST_P(FontsTest, FullBlockCoversTheWholeCell) {
  EXPECT_EQ(glyph(0xDB, GetParam()), Rows(GetParam(), 0xFF));
}

TEST_P(FontsTest, ShadesGetDarkerFromB0ToB2) {
  const int light = ink(glyph(0xB0, GetParam()));
  const int medium = ink(glyph(0xB1, GetParam()));
  const int dark = ink(glyph(0xB2, GetParam()));
  // The chain is strict at both ends: the lightest shade has some ink and the darkest leaves some
  // pixel clear, staying below 8 * 16 = 128 pixels at height 16 and 112 at height 14.
  EXPECT_LT(0, light);
  EXPECT_LT(light, medium);
  EXPECT_LT(medium, dark);
  EXPECT_LT(dark, 8 * GetParam());
}

TEST_P(FontsTest, SymbolsOfTheControlRangeAreDrawn) {
  for (const std::uint8_t ch : {0x01, 0x03, 0x10, 0x18, 0x1B, 0x7F}) {
    EXPECT_GT(ink(glyph(ch, GetParam())), 4) << "character " << int(ch);
  }
}

TEST_P(FontsTest, UpAndDownArrowsAreVerticalMirrors) {
  // Blank rows are taken out on both sides, so the arrows may sit at different heights in their
  // cells and still match.
  Rows up = withoutBlankRows(glyph(0x18, GetParam()));
  std::ranges::reverse(up);
  EXPECT_EQ(up, withoutBlankRows(glyph(0x19, GetParam())));
}

TEST_P(FontsTest, NulSpaceAndNoBreakSpaceAreBlank) {
  for (const std::uint8_t ch : {0x00, 0x20, 0xFF}) {
    EXPECT_EQ(ink(glyph(ch, GetParam())), 0) << "character " << int(ch);
  }
}

TEST_P(FontsTest, UmlautIsTheLetterWithDotsAbove) {
  const Rows a = glyph(0x61, GetParam());
  const Rows umlaut = glyph(0x84, GetParam());
  // From the first inked row of the plain a downwards the two glyphs must be equal; only the rows
  // above may differ, and there the umlaut needs ink.
  const std::size_t body = firstInkedRow(a);
  ASSERT_LT(body, a.size());
  EXPECT_TRUE(std::equal(a.begin() + body, a.end(), umlaut.begin() + body)) << "the same a";
  EXPECT_GT(ink(Rows(umlaut.begin(), umlaut.begin() + body)), 0) << "dots above";
}

// Each dot of an umlaut stands over the letter: in the columns that the letter inks above its
// bottom row (which holds the tail of the a, with no dot over it).
TEST_P(FontsTest, UmlautDotsStandOverTheLetter) {
  for (const std::uint8_t ch : {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A}) {
    SCOPED_TRACE(::testing::Message() << "character 0x" << std::hex << int(ch));
    const Rows rows = glyph(ch, GetParam());
    std::size_t r = firstInkedRow(rows);
    ASSERT_LT(r, rows.size());
    std::uint8_t dots = 0;
    // The dots are the first block of inked rows, up to the next blank row. If they touched the
    // letter, this loop would run on into it and leave too few rows for the size check below.
    for (; r < rows.size() && rows[r] != 0; ++r) dots |= rows[r];
    const Rows body =
        withoutBlankRows(Rows(rows.begin() + static_cast<std::ptrdiff_t>(r), rows.end()));
    ASSERT_GE(body.size(), 4u) << "a letter below the dots";
    std::uint8_t letter = 0;
    for (std::size_t b = 0; b + 1 < body.size(); ++b) letter |= body[b];
    EXPECT_EQ(runsOfInk(dots), 2) << "two dots";
    // Leaves the dot columns that the letter lacks. With dots 0x66, a letter mask of 0x7E gives 0,
    // while 0x3C gives 0x42, the two outer columns.
    EXPECT_EQ(dots & ~letter, 0) << "dots " << std::bitset<8>(dots) << " over the letter's columns "
                                 << std::bitset<8>(letter);
  }
}

// The three letters where code page 865 differs from 437 come from the patch font.
TEST(Fonts8x14Test, CentYenAndGuillemetAreDistinct) {
  const Rows cent = glyph(0x9B, 14);
  const Rows yen = glyph(0x9D, 14);
  const Rows guillemet = glyph(0xAF, 14);
  EXPECT_GT(ink(cent), 0);
  EXPECT_GT(ink(yen), 0);
  EXPECT_GT(ink(guillemet), 0);
  EXPECT_NE(cent, yen);
  EXPECT_NE(yen, guillemet);
  EXPECT_NE(cent, guillemet);
  // » is two chevrons pointing right: the widest row lies in the middle of the glyph.
  const Rows body = withoutBlankRows(guillemet);
  EXPECT_EQ(runsOfInk(body[body.size() / 2]), 2);
}

// The generator run on fonts made here, to reach what Debian's files do not show: PSF2, glyphs
// out of code page order, sequences in the Unicode table, 512 glyphs, and every kind of bad file.
class FontgenTest : public testing::Test {
 protected:
  // Marks a glyph so its placement can be read back: the first row names what it is.
  static Rows markedGlyph(int height, std::uint8_t first, std::uint8_t second) {
    Rows rows(height, 0x81);
    rows[0] = first;
    rows[1] = second;
    return rows;
  }

  struct Psf1Options {
    int height = 16;
    int glyphs = 256;
    bool table = true;
  };

  // A font whose glyph p shows code page 437 character order[p]; extra entries per glyph index.
  static std::string psf1(const Psf1Options& o, const std::function<Rows(int)>& glyphAt,
                          const std::function<std::vector<std::uint16_t>(int)>& entryAt) {
    // The third byte holds flags: bit 0 for 512 glyphs, bit 1 for a Unicode table. A 512-glyph
    // font with a table gets 3, a 256-glyph font without one gets 0.
    std::string data = {'\x36', '\x04',
                        static_cast<char>((o.glyphs == 512 ? 1 : 0) | (o.table ? 2 : 0)),
                        static_cast<char>(o.height)};
    for (int p = 0; p < o.glyphs; ++p) {
      for (const std::uint8_t r : glyphAt(p)) data.push_back(static_cast<char>(r));
    }
    // Leaves before entryAt is called, which lets callers without a table pass an empty function;
    // calling one would throw.
    if (!o.table) return data;
    for (int p = 0; p < o.glyphs; ++p) {
      std::vector<std::uint16_t> entry = entryAt(p);
      // 0xFFFF closes the entry, also an empty one. Entries carry no index, so the entry of glyph
      // p is found by counting these marks.
      entry.push_back(0xFFFF);
      for (const std::uint16_t v : entry) {
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>(v >> 8));
      }
    }
    return data;
  }

  static std::string psf2(int width, int height, const std::function<Rows(int)>& glyphAt,
                          const std::function<std::string(int)>& entryAt) {
    std::string data;
    const auto put32 = [&data](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // Height is written twice, first as the bytes per glyph, since a glyph takes one byte per row
    // here, then as the number of rows.
    for (const std::uint32_t v : {0x864AB572u, 0u, 32u, 1u, 256u, std::uint32_t(height),
                                  std::uint32_t(height), std::uint32_t(width)}) {
      put32(v);
    }
    for (int p = 0; p < 256; ++p) {
      for (const std::uint8_t r : glyphAt(p)) data.push_back(static_cast<char>(r));
    }
    for (int p = 0; p < 256; ++p) data += entryAt(p) + '\xFF';
    return data;
  }

  // Code page 437 character of glyph p: a permutation, so nothing sits at its own place.
  static int codeAt(int p) { return (p * 183 + 5) % 256; }  // 183 * 7 = 1281 = 5 * 256 + 1
  // Undoes codeAt: take off 5, then multiply by 7, the inverse of 183 modulo 256. For 0x41: 65 - 5
  // = 60, 60 * 7 = 420, 420 % 256 = 164, and codeAt(164) is 0x41 again. Adding 256 keeps codes
  // below 5 from going negative.
  static int glyphOf(int code) { return ((code - 5 + 256) % 256) * 7 % 256; }

  static std::string utf8(char32_t c) {
    std::string s;
    appendUtf8(s, c);
    return s;
  }

  // Scrambled PSF2 8x16 font. Glyph entries of A carry a sequence that names B, which a reader
  // that took sequences for single characters would place wrongly (A's glyph comes first).
  static std::string good16(char32_t missing = 0) {
    // Row 0 of a glyph holds its character code and row 1 the mark of the 16-row font. missing
    // empties the entry of one character: its bitmap stays in the file, but nothing names it.
    return psf2(
        8, 16, [](int p) { return markedGlyph(16, std::uint8_t(codeAt(p)), 0x16); },
        [missing](int p) {
          const char32_t c = unicodeFromCp437(std::uint8_t(codeAt(p)));
          std::string entry = c == missing ? "" : utf8(c);
          if (codeAt(p) == 'A') entry += "\xFE" + utf8(U'B') + utf8(U'\u0301');
          return entry;
        });
  }

  static std::string good14() {
    return psf1({.height = 14, .table = false},
                [](int p) { return markedGlyph(14, std::uint8_t(p), 0x14); }, {});
  }

  // 512 glyphs; the wanted three sit in the upper half, and glyph 0 names ¢ in a sequence only.
  static std::string goodPatch(char32_t missing = 0) {
    const std::vector<char32_t> wanted = {U'\u00A2', U'\u00A5', U'\u00BB'};
    // 0xEE marks a glyph as coming from the patch and row 1 tells which: 0, 1 and 2 for glyphs 300
    // to 302. In glyph 0 that row is 212, as -300 wraps in a byte, so taking ¢ from its sequence
    // would show.
    return psf1(
        {.height = 14, .glyphs = 512},
        [](int p) { return markedGlyph(14, 0xEE, std::uint8_t(p - 300)); },
        [wanted, missing](int p) -> std::vector<std::uint16_t> {
          if (p == 0) return {0x0020, 0xFFFE, 0x00A2, 0x0301};
          if (p >= 300 && p < 303 && wanted[p - 300] != missing)
            return {std::uint16_t(wanted[p - 300])};
          return {};
        });
  }

  std::filesystem::path writeGzip(const std::string& name, const std::string& data) const {
    const auto path = dir_ / name;
    gzFile f = gzopen(path.c_str(), "wb");
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(gzwrite(f, data.data(), static_cast<unsigned>(data.size())), int(data.size()));
    // Closing writes out what zlib still buffers, so it must happen before the tool reads the
    // file.
    gzclose(f);
    return path;
  }

  struct Run {
    int exitCode;
    std::string error;
  };

  Run runFontgen(const std::string& font16, const std::string& font14, const std::string& patch) {
    const auto path = [this](const std::string& name, const std::string& data) {
      return data.empty() ? (dir_ / "missing.psf.gz").string() : writeGzip(name, data).string();
    };
    // The calls of path write the fonts while the command is put together, so the files exist when
    // it runs. stderr goes to a file that is read afterwards.
    const std::string command =
        std::string(WTP1_TOOLS_DIR) + "/fontgen --font16 '" + path("f16.psf.gz", font16) +
        "' --font14 '" + path("f14.psf.gz", font14) + "' --patch14 '" + path("p14.psf.gz", patch) +
        "' --out '" + out_.string() + "' 2>'" + (dir_ / "stderr").string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream err(dir_ / "stderr");
    std::stringstream text;
    text << err.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
  }

  // The bytes of one array of the generated source, comments left out.
  std::vector<int> generatedArray(const std::string& name) const {
    std::ifstream in(out_);
    std::vector<int> bytes;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      // Bytes are collected from the line after this one up to a line that begins with a brace. If
      // the array is absent, the result is empty, which the size checks in the tests catch.
      if (line.find(name + "{") != std::string::npos) {
        inside = true;
        continue;
      }
      if (!inside) continue;
      if (line.starts_with("}")) break;
      std::istringstream items(line.substr(0, line.find("//")));
      for (std::string item; items >> item;) bytes.push_back(std::stoi(item, nullptr, 16));
    }
    return bytes;
  }

  test::TempFolder folder_{"wtp1-fontgen", test::TempFolder::Start::Empty};
  const std::filesystem::path dir_ = folder_.root();
  const std::filesystem::path out_ = dir_ / "fonts.cpp";
};

TEST_F(FontgenTest, PlacesGlyphsThroughTheUnicodeTable) {
  ASSERT_EQ(codeAt(glyphOf(0x41)), 0x41);
  const Run run = runFontgen(good16(), good14(), goodPatch());
  ASSERT_EQ(run.exitCode, 0) << run.error;

  const std::vector<int> set16 = generatedArray("kFont8x16");
  ASSERT_EQ(set16.size(), 256u * 16);
  for (int code = 0; code < 256; ++code) {
    // The made-up fonts do give these three codes marked rows, so zeros here show that the
    // generator blanks them itself.
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(set16[code * 16], blank ? 0 : code) << "8x16 character " << code;
    EXPECT_EQ(set16[code * 16 + 1], blank ? 0 : 0x16) << "8x16 character " << code;
  }

  const std::vector<int> set14 = generatedArray("kFont8x14");
  ASSERT_EQ(set14.size(), 256u * 14);
  const std::vector<std::pair<int, int>> patched = {{0x9B, 0}, {0x9D, 1}, {0xAF, 2}};
  for (int code = 0; code < 256; ++code) {
    const auto patch = std::ranges::find(patched, code, &std::pair<int, int>::first);
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    // Blank is decided first, then the patch, then the plain font: 0x20 expects 0 and 0, 0x9D
    // expects 0xEE and 1, 0x41 expects 0x41 and 0x14.
    const int first = blank ? 0 : patch != patched.end() ? 0xEE : code;
    const int second = blank ? 0 : patch != patched.end() ? patch->second : 0x14;
    EXPECT_EQ(set14[code * 14], first) << "8x14 character " << code;
    EXPECT_EQ(set14[code * 14 + 1], second) << "8x14 character " << code;
  }
}

TEST_F(FontgenTest, BadFontsFailWithOneClearLine) {
  const std::string good16Font = good16();
  struct Case {
    const char* what;
    std::string font16;
    std::string font14;
    std::string patch;
    const char* message;
  };
  // A case spoils one of the three fonts and keeps the other two good, so the message can be tied
  // to that font. The cut at 32 + 100 * 16 bytes, for instance, ends after 100 of the 256 glyphs.
  const std::vector<Case> cases = {
      {"missing file", "", good14(), goodPatch(), "cannot open"},
      {"bad magic", "\x37\x04\x02\x10" + good16Font.substr(4), good14(), goodPatch(), "bad magic"},
      {"cut header", "\x36\x04", good14(), goodPatch(), "too short"},
      {"cut glyphs", good16Font.substr(0, 32 + 100 * 16), good14(), goodPatch(), "too short"},
      {"cut table", good16Font.substr(0, good16Font.size() - 20), good14(), goodPatch(),
       "too short"},
      {"too wide",
       psf2(
           9, 16, [](int) { return Rows(16, 0); }, [](int) { return ""; }),
       good14(), goodPatch(), "9 wide, not 8"},
      {"8x14 given as 8x16", good14(), good14(), goodPatch(), "14 rows high, not 16"},
      {"8x16 given as 8x14", good16Font, good16Font, goodPatch(), "16 rows high, not 14"},
      {"no table", psf1({.table = false}, [](int) { return Rows(16, 0); }, {}), good14(),
       goodPatch(), "no Unicode table"},
      {"heart missing", good16(U'\u2665'), good14(), goodPatch(), "0x03 (U+2665)"},
      {"yen missing", good16Font, good14(), goodPatch(U'\u00A5'), "0x9D (U+00A5)"},
  };
  for (const Case& c : cases) {
    const Run run = runFontgen(c.font16, c.font14, c.patch);
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_NE(run.error.find(c.message), std::string::npos) << c.what << ": " << run.error;
    EXPECT_EQ(std::ranges::count(run.error, '\n'), 1) << c.what << ": " << run.error;
    // The cases share out_, so a file left by one would also fail the cases after it.
    EXPECT_FALSE(std::filesystem::exists(out_)) << c.what << " left an output file";
  }
}

}  // namespace
}  // namespace wtp1::platform

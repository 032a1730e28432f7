// Every text of the catalogs in every language against its place on screen, as po/en.po's
// "#. field:" comments give it: drawn in the game's own character sets and measured, or counted
// in the columns of text mode and the help pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "platform/codepage.hpp"
#include "support/vga_pixel.hpp"
#include "text/catalog.hpp"
#include "text/text_renderer.hpp"

namespace wtp1::text {
namespace {

using platform::Language;

// The limits one catalog entry puts on its text, filled by parseField from the entry's field
// comment and checked by EveryTextFitsItsFieldInEveryLanguage. A width counts pixels where
// `pixels` is set and character columns otherwise. Empty lists and a lastRow of 0 mean that the
// condition was not given.
struct Field {
  int width = 0;
  bool pixels = false;
  bool exactly = false;
  std::vector<int> keyColumns;
  std::vector<int> blankColumns;
  std::vector<int> placeholderWidths;  // %1, %2, ...: their widest value in characters
  int lastRow = 0;                     // help pages: the lowest row a line may reach
};

// The part must begin with the lead, which the callers test first. Reading stops at the first
// thing that is no number, so "keys at columns 0 8" gives 0 and 8, while a comma after the 0 would
// hide the 8.
std::vector<int> numbersAfter(const std::string& part, const std::string& lead) {
  std::vector<int> numbers;
  std::istringstream in(part.substr(lead.size()));
  for (int n = 0; in >> n;) numbers.push_back(n);
  return numbers;
}

// "N px" or "N columns", then "; "-separated conditions.
Field parseField(std::string_view text) {
  Field field;
  std::istringstream in{std::string(text)};
  std::string part;
  std::getline(in, part, ';');
  std::istringstream size(part);
  std::string unit;
  size >> field.width >> unit;
  field.pixels = unit == "px";
  // Skipping the blank after each semicolon lets the comparisons below match from the first letter
  // of the condition.
  while (std::getline(in >> std::ws, part, ';')) {
    if (part == "exactly") field.exactly = true;
    if (part.starts_with("keys at columns"))
      field.keyColumns = numbersAfter(part, "keys at columns");
    if (part.starts_with("blank at columns"))
      field.blankColumns = numbersAfter(part, "blank at columns");
    // at(0) throws when no row number follows, so a malformed condition fails the test instead of
    // passing as "no limit".
    if (part.starts_with("lines down to row"))
      field.lastRow = numbersAfter(part, "lines down to row").at(0);
    // The n-th "up to" belongs to placeholder %n, so the order in the comment matters: "%1 up to
    // 3, %2 up to 12" gives 3 and 12. The 5 steps over the words "up to".
    for (std::size_t at = part.find("up to"); at != std::string::npos;
         at = part.find("up to", at + 1))
      field.placeholderWidths.push_back(std::stoi(part.substr(at + 5)));
  }
  return field;
}

// Blank lines are kept, as the row count needs them: "a\n\nb" gives "a", "" and "b". A newline at
// the very end adds no further line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "Zurück" has 7 bytes but 6
// code points.
std::size_t codePoints(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

class CatalogFitTest : public ::testing::Test {
 protected:
  CatalogFitTest() { display.SetPlanarMode(); }

  // The pixels the text's glyphs reach from x 0, in the 16-row set the screens print with.
  int inkWidth(const std::string& cp437) {
    // The scan below takes any non-zero pixel for ink, so each line needs a page without the line
    // measured before it.
    display.ScreenTransition(3);
    text.PrintText(1, 15, 15, 0, 0, cp437);
    int width = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 320; ++x) {
        // The rightmost lit column counts from 0, so a glyph pixel at x 99 makes a width of 100.
        if (test::planarPixel(vga, x, y) != 0) width = std::max(width, x + 1);
      }
    }
    return width;
  }

  // Each member is built from those above it, so their order has to stay.
  platform::VirtualClock clock;
  platform::Machine machine{clock};
  platform::Vga vga{machine};
  display::Display display{vga, machine.timer()};
  DrawContext draw;
  TextRenderer text{vga, draw};
};

TEST_F(CatalogFitTest, EveryTextFitsItsFieldInEveryLanguage) {
  for (const CatalogEntry& entry : kCatalog) {
    const Field field = parseField(entry.field);
    ASSERT_GT(field.width, 0) << entry.field;
    // parseField takes any unit but "px" for columns; this catches a misspelt one.
    ASSERT_TRUE(field.pixels || std::string_view(entry.field).find(" columns") != std::string::npos)
        << entry.field;
    std::string german = platform::cp437FromUtf8(entry.german);
    for (const Language language : {Language::german, Language::english}) {
      const std::string_view utf8 =
          language == Language::german ? entry.german : entry.translations[0];
      const std::string where =
          std::string(utf8) + (language == Language::german ? " (de)" : " (en)");
      const std::string cp437 = platform::cp437FromUtf8(utf8);
      // Code page 437 has one byte per character, so both counts agree when each letter was
      // converted to one.
      EXPECT_EQ(cp437.size(), codePoints(utf8)) << where << ": a letter code page 437 lacks";
      std::vector<std::string> values;
      for (std::size_t n = 0; n < field.placeholderWidths.size(); ++n) {
        const std::string placeholder = "%" + std::to_string(n + 1);
        EXPECT_NE(cp437.find(placeholder), std::string::npos) << where << " lacks " << placeholder;
        values.emplace_back(static_cast<std::size_t>(field.placeholderWidths[n]), 'M');
      }
      std::string shown = cp437;
      for (std::size_t n = 0; n < values.size(); ++n) {
        const std::string placeholder = "%" + std::to_string(n + 1);
        // Replaces each occurrence, searching from the start again; this ends because the values,
        // made of M alone, contain no placeholder.
        for (auto at = shown.find(placeholder); at != std::string::npos;
             at = shown.find(placeholder))
          shown.replace(at, placeholder.size(), values[n]);
      }
      int y = 5;
      bool gap = false;
      std::size_t lineNumber = 0;
      for (const std::string& line : linesOf(shown)) {
        if (line.empty()) {
          gap = true;
          continue;
        }
        // The first line stays at y 5, the next ones follow 15 rows apart, or 26 after one or more
        // blank lines. "a", blank, "b" puts b at 31, so its 16 rows end at 47.
        if (lineNumber++ > 0) y += gap ? 26 : 15;
        gap = false;
        const int width = field.pixels ? inkWidth(line) : static_cast<int>(line.size());
        EXPECT_LE(width, field.width) << where << ": " << line;
        if (field.lastRow > 0) {
          EXPECT_LE(y + 16, field.lastRow) << where << ": " << line;
        }
      }
      if (field.exactly) {
        EXPECT_EQ(cp437.size(), german.size()) << where;
      }
      // The key letters must stand in the same columns as in the German text. The comparison uses
      // the text before the placeholders are filled in.
      for (const int column : field.keyColumns) {
        ASSERT_LT(static_cast<std::size_t>(column), cp437.size()) << where;
        EXPECT_EQ(cp437[static_cast<std::size_t>(column)], german[static_cast<std::size_t>(column)])
            << where << ": the key of column " << column;
      }
      for (const int column : field.blankColumns) {
        EXPECT_EQ(cp437.at(static_cast<std::size_t>(column)), ' ') << where << " column " << column;
      }
    }
  }
}

TEST(CatalogTest, EachLanguageGivesItsTextAndFormatsPutTheValuesWhereItsWordOrderWants) {
  const Catalog german(Language::german);
  const Catalog english(Language::english);
  // The literal is split because a hex escape takes in all hex digits that follow: the c of "ck"
  // would become part of \x81.
  EXPECT_EQ(german.text("Zurück"),
            "Zur\x81"
            "ck")
      << "code page 437";
  EXPECT_EQ(english.text("Zurück"), "Back");
  EXPECT_EQ(german.format("Seite %1 von %2", {"3", "7"}), "Seite 3 von 7");
  EXPECT_EQ(english.format("Seite %1 von %2", {"3", "7"}), "Page 3 of 7");
  // A placeholder without a value and a lone percent sign both stay as they are.
  EXPECT_EQ(substitute("%2 before %1, %3 stays, 100%", {"a", "b"}), "b before a, %3 stays, 100%");
}

}  // namespace
}  // namespace wtp1::text

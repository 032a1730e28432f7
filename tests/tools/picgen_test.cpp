// The background pictures: files the game's loader takes, the interface colours kept apart from
// the picture, and every text, frame and field of the screens readable on its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.hpp"
#include "media/bmp_loader.hpp"
#include "media/fli_player.hpp"
#include "picgen/picture.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/pc.hpp"
#include "support/pc_config.hpp"
#include "support/temp_folder.hpp"
#include "support/vga_pixel.hpp"

namespace wtp1::picgen {
namespace {

namespace fs = std::filesystem;

struct Rendered {
  Picture picture;
  std::vector<std::uint8_t> file;
};

// Each picture painted once: painting is a pure function.
const Rendered& rendered(std::string_view fileName) {
  static const std::map<std::string, Rendered, std::less<>> all = [] {
    std::map<std::string, Rendered, std::less<>> out;
    for (const PictureRecipe& recipe : backgroundPictures()) {
      Picture picture = reduce(recipe.paint());
      std::vector<std::uint8_t> file = encodeBmp(picture);
      out.emplace(std::string(recipe.fileName), Rendered{std::move(picture), std::move(file)});
    }
    return out;
  }();
  return all.find(fileName)->second;
}

// Relative luminance of a 6-bit DAC colour, the sRGB way.
double luminance(Rgb6 c) {
  const auto linear = [](std::uint8_t v) {
    const double s = v / 63.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The contrast ratio of the web's accessibility guidelines: 1 (none) to 21 (black on white).
double contrast(Rgb6 a, Rgb6 b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Steps of the 6-bit cube between two colours.
double distance(Rgb6 a, Rgb6 b) {
  return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b);
}

// Something a screen draws over a picture: text (transparent), a frame line or an edge. x is
// where the screen asks for it; text lands on the 4-pixel column at or before it.
struct Place {
  std::string_view picture;
  std::string_view what;
  std::uint8_t colour;
  int x;
  int y;
  int width;
  int height;
  bool isText = true;
};

constexpr int kGlyph = 8;
constexpr int kTall = 16;   // the 8x16 characters
constexpr int kShort = 14;  // the 8x14 characters of the selection list

Place text(std::string_view picture, std::string_view what, std::uint8_t colour, int x, int y,
           int characters, int height = kTall) {
  return {picture, what, colour, x & ~3, y, characters * kGlyph, height};
}

Place line(std::string_view picture, std::string_view what, std::uint8_t colour, int x0, int y0,
           int x1, int y1) {
  return {picture, what, colour, x0, y0, x1 - x0 + 1, y1 - y0 + 1, false};
}

// The longest credit line the opening sequence may type.
constexpr int kCreditCharacters = 32;

std::vector<Place> places() {
  using namespace ui;
  std::vector<Place> out = {
      // The title screen.
      text("vogel.bmp", "title", kTitle, 64, 20, 23),
      text("vogel.bmp", "second title line", kFrame, 92, 40, 16),
      text("vogel.bmp", "Beginn", kMessage, 152, 165, 6),
      text("vogel.bmp", "Beginn chosen", kTitle, 152, 165, 6),
      text("vogel.bmp", "Escape", kMessage, 256, 165, 6),
      text("vogel.bmp", "Escape chosen", kTitle, 256, 165, 6),
      line("vogel.bmp", "menu frame top", kFrame, 7, 163, 312, 163),
      line("vogel.bmp", "menu frame bottom", kFrame, 7, 181, 312, 181),
      line("vogel.bmp", "menu frame left", kFrame, 7, 163, 7, 181),
      line("vogel.bmp", "menu frame right", kFrame, 312, 163, 312, 181),
      // The hiscore file dialog.
      text("tobel.bmp", "dialog Wimmo", kTitle, 16, 22, 5),
      text("tobel.bmp", "dialog Tolvaris", kTitle, 16, 40, 8),
      text("tobel.bmp", "dialog Puzzle", kTitle, 16, 58, 6),
      line("tobel.bmp", "dialog light edge top", kLightEdge, 7, 135, 304, 135),
      line("tobel.bmp", "dialog light edge left", kLightEdge, 7, 136, 7, 184),
      // The selection screen and its menu line.
      text("wasser.bmp", "folder title", kTitle, 12, 5, 28),
      text("wasser.bmp", "[Suche]", kTitle, 252, 5, 7),
      text("wasser.bmp", "Suche in use", kHighlight, 260, 5, 5),
      text("wasser.bmp", "menu line", kTitle, 12, 179, 37),
      text("wasser.bmp", "Vorschau in use", kHighlight, 12, 179, 8),
      text("wasser.bmp", "Puzzle in use", kHighlight, 84, 179, 6),
      text("wasser.bmp", "Hinweis in use", kHighlight, 196, 179, 7),
      text("wasser.bmp", "Escape in use", kHighlight, 260, 179, 6),
      // The help pages.
      text("wasser.bmp", "help heading", kList, 8, 5, 38),
      text("wasser.bmp", "help footer", kList, 8, 179, 13),
      // The hiscore screens.
      line("kaktus.bmp", "name frame top", kFrame, 7, 173, 312, 173),
      line("kaktus.bmp", "name frame bottom", kFrame, 7, 190, 312, 190),
      line("kaktus.bmp", "name frame left", kFrame, 7, 173, 7, 189),
      line("kaktus.bmp", "name frame right", kFrame, 312, 173, 312, 189),
  };
  // The opening sequence types the title line by line, 18 rows apart.
  const int openingLines[] = {5, 8, 6, 0, 11, 0, kCreditCharacters, 0, kCreditCharacters};
  for (int k = 0; k < 9; ++k) {
    if (openingLines[k] == 0) continue;
    out.push_back(text("tobel.bmp", "opening title", kTitle, 16, 12 + 18 * k, openingLines[k]));
  }
  // Thirty entries a page: number, space, eight letters; lit up in the title colour.
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 3; ++column) {
      for (const std::uint8_t colour : {kList, kTitle}) {
        out.push_back(
            text("wasser.bmp", "list entry", colour, 8 + 104 * column, 31 + 14 * row, 12, kShort));
      }
    }
  }
  for (const int y : {31, 46, 61, 76, 87, 91, 102, 106, 117, 121, 132, 136, 151}) {
    out.push_back(text("wasser.bmp", "help body", kDimmed, 8, y, 38));
  }
  // Both hiscore pictures: title, eight rows that may blink in either colour, the message.
  const std::vector<Place> hiscore = [] {
    std::vector<Place> rows = {
        text("", "hiscore title", kTitle, 16, 10, 36),
        text("", "message", kMessage, 16, 174, 36),
    };
    for (int rank = 1; rank <= 8; ++rank) {
      for (const std::uint8_t colour : {kList, kDimmed}) {
        rows.push_back(text("", "hiscore row", colour, 40, 35 + 16 * (rank - 1), 28));
      }
    }
    return rows;
  }();
  for (const std::string_view picture : {"kaktus.bmp", "knopf.bmp"}) {
    for (Place p : hiscore) {
      p.picture = picture;
      out.push_back(p);
    }
  }
  for (const Place& p : std::vector<Place>(out)) {
    if (p.picture == "kaktus.bmp" && p.what.starts_with("name frame")) {
      Place copy = p;
      copy.picture = "knopf.bmp";
      out.push_back(copy);
    }
  }
  return out;
}

std::vector<std::string> pictureNames() {
  std::vector<std::string> names;
  for (const PictureRecipe& recipe : backgroundPictures()) names.emplace_back(recipe.fileName);
  return names;
}

TEST(PicgenListTest, TheFiveNamesTheGameOpensAndTheBuildMakes) {
  const std::set<std::string> game = {"wasser.bmp", "kaktus.bmp", "knopf.bmp", "tobel.bmp",
                                      "vogel.bmp"};
  const auto names = pictureNames();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), game);
  EXPECT_EQ(names.size(), game.size()) << "a name is listed twice";

  std::ifstream in(std::string(WTP1_SOURCE_DIR) + "/tools/picgen/CMakeLists.txt");
  ASSERT_TRUE(in) << "cannot read tools/picgen/CMakeLists.txt";
  std::stringstream cmake;
  cmake << in.rdbuf();
  const std::string textOf = cmake.str();
  const std::string key = "set(WTP1_PICTURE_NAMES";
  const auto start = textOf.find(key);
  ASSERT_NE(start, std::string::npos);
  std::istringstream list(
      textOf.substr(start + key.size(), textOf.find(')', start) - start - key.size()));
  std::set<std::string> listed;
  for (std::string name; list >> name;) listed.insert(name);
  EXPECT_EQ(listed, game);
}

// Colours that meet on screen without a picture between them.
struct PairCase {
  std::string_view why;
  std::uint8_t a;
  std::uint8_t b;
  double minContrast;  // 0: not asked
  double minDistance;  // 0: not asked
};

TEST(PicgenInterfaceColoursTest, ColoursThatMeetStayApart) {
  using namespace ui;
  const PairCase cases[] = {
      {"dialog text on its field", kTitle, kField, 7, 0},
      {"name entry on its field", kMessage, kField, 7, 0},
      {"raised frame: light edge against the field", kLightEdge, kField, 3, 0},
      {"raised frame: field against the dark edge", kField, kDarkEdge, 1.5, 0},
      {"menu item in use drawn over the title colour", kHighlight, kTitle, 0, 16},
      {"a blinking hiscore row", kList, kDimmed, 0, 16},
      {"a chosen title-screen item turns from message to title colour", kMessage, kTitle, 0, 16},
  };
  for (const PictureRecipe& recipe : backgroundPictures()) {
    const Palette& palette = rendered(recipe.fileName).picture.palette;
    for (const PairCase& c : cases) {
      const Rgb6 a = palette[c.a];
      const Rgb6 b = palette[c.b];
      if (c.minContrast > 0) {
        EXPECT_GE(contrast(a, b), c.minContrast) << recipe.fileName << ": " << c.why;
      }
      if (c.minDistance > 0) {
        EXPECT_GE(distance(a, b), c.minDistance) << recipe.fileName << ": " << c.why;
      }
    }
    EXPECT_GT(luminance(palette[kLightEdge]), luminance(palette[kField])) << recipe.fileName;
    EXPECT_GT(luminance(palette[kField]), luminance(palette[kDarkEdge])) << recipe.fileName;
  }
}

TEST(PicgenInterfaceColoursTest, AlikeInEveryPicture) {
  const Palette& first = rendered("wasser.bmp").picture.palette;
  for (const PictureRecipe& recipe : backgroundPictures()) {
    const Palette& palette = rendered(recipe.fileName).picture.palette;
    EXPECT_TRUE(
        std::equal(first.begin() + kPictureColours, first.end(), palette.begin() + kPictureColours))
        << recipe.fileName;
  }
}

// Flat colours that are already on the DAC's steps come out exactly; a gradient with more colours
// than the palette holds comes out close, and never in an interface colour.
TEST(PicgenReduceTest, FlatColoursExactlyAndGradientsClosely) {
  const Rgb6 flat[] = {{0, 0, 0}, {63, 63, 63}, {20, 41, 7}, {63, 0, 32}};
  Canvas patches;
  patches.fill([&](Point p) {
    const Rgb6 c = flat[static_cast<std::size_t>(p.x) / 80];
    return rgb6(c.r, c.g, c.b);
  });
  const Picture reducedPatches = reduce(patches);
  for (int y = 0; y < kHeight; y += 7) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(reducedPatches.palette[reducedPatches.at(x, y)], flat[x / 80]) << x << ", " << y;
    }
  }

  Canvas gradient;
  gradient.fill([](Point p) { return Colour{p.x / kWidth, p.y / kHeight, 1 - p.x / kWidth}; });
  const Picture reducedGradient = reduce(gradient);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t index = reducedGradient.at(x, y);
      ASSERT_LT(index, kPictureColours);
      const Colour painted = gradient.at(x, y);
      const Rgb6 got = reducedGradient.palette[index];
      const double error =
          std::hypot(got.r - 63 * painted.r, got.g - 63 * painted.g, got.b - 63 * painted.b);
      ASSERT_LT(error, 6) << "(" << x << ", " << y << ")";
    }
  }
}

class PicgenPictureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PicgenPictureTest, IsAPictureOfItsOwnColoursOnly) {
  const Picture& picture = rendered(GetParam()).picture;
  std::set<std::uint8_t> used;
  for (const std::uint8_t index : picture.pixels) used.insert(index);
  EXPECT_LT(*used.rbegin(), kPictureColours) << "the picture paints with an interface colour";
  EXPECT_GE(used.size(), 100u) << "hardly a picture";
}

// The file through the game's own loader on a stand-in PC: every pixel and every colour arrive.
TEST_P(PicgenPictureTest, LoadsThroughTheGameLoaderAsPainted) {
  const Rendered& r = rendered(GetParam());
  ASSERT_EQ(r.file.size(), media::kBmpFileBytes);
  ASSERT_TRUE(media::IsAcceptedBmpLayout(r.file, r.file.size()));

  const test::TempFolder temp{"wtp1-picgen", test::TempFolder::Start::Empty};
  const fs::path& folder = temp.root();
  std::ofstream(folder / GetParam(), std::ios::binary)
      .write(reinterpret_cast<const char*>(r.file.data()),
             static_cast<std::streamsize>(r.file.size()));
  {
    const platform::PcConfig config = test::quietPcConfig(folder, folder);
    platform::VirtualClock clock;
    platform::NullAudioOutput audio;
    platform::Pc pc{clock, config, audio};
    display::Display display{pc.vga, pc.timer()};
    display.SetPlanarMode();
    std::vector<std::uint8_t> workBuffer(media::kWorkBufferBytes);
    media::LoadBmpPicture(pc, display, 1, 0, GetParam() + '\0', workBuffer);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        ASSERT_EQ(test::planarPixel(pc.vga, x, y), r.picture.at(x, y))
            << "(" << x << ", " << y << ")";
      }
    }
    for (int i = 0; i < 256; ++i) {
      const Rgb6 c = r.picture.palette[static_cast<std::size_t>(i)];
      EXPECT_EQ(pc.vga.dacEntry(static_cast<std::uint8_t>(i)), (platform::Rgb{c.r, c.g, c.b}))
          << "colour " << i;
    }
  }
}

// Every pixel behind a text or line is at least this far from its colour, and behind text most
// pixels at least the second figure: the guidelines' minimum for large text and the lines of a
// control, and their minimum for body text.
constexpr double kLeastContrast = 3.0;
constexpr double kUsualContrast = 4.5;
constexpr double kUsualShare = 0.95;

TEST_P(PicgenPictureTest, EveryTextAndFrameReadsOnThePicture) {
  const Picture& picture = rendered(GetParam()).picture;
  int checked = 0;
  for (const Place& p : places()) {
    if (p.picture != GetParam()) continue;
    ++checked;
    const Rgb6 ink = picture.palette[p.colour];
    double least = 100;
    int worstX = 0;
    int worstY = 0;
    int usual = 0;
    int pixels = 0;
    for (int y = p.y; y < std::min(kHeight, p.y + p.height); ++y) {
      for (int x = p.x; x < std::min(kWidth, p.x + p.width); ++x) {
        const double ratio = contrast(ink, picture.palette[picture.at(x, y)]);
        ++pixels;
        if (ratio >= kUsualContrast) ++usual;
        if (ratio < least) {
          least = ratio;
          worstX = x;
          worstY = y;
        }
      }
    }
    EXPECT_GE(least, kLeastContrast)
        << p.what << " in colour " << int{p.colour} << " at (" << p.x << ", " << p.y
        << "): worst pixel (" << worstX << ", " << worstY << ")";
    if (!p.isText) continue;
    EXPECT_GE(usual, kUsualShare * pixels)
        << p.what << " in colour " << int{p.colour} << " at (" << p.x << ", " << p.y << ")";
  }
  EXPECT_GT(checked, 0) << "no screen draws on " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Pictures, PicgenPictureTest, ::testing::ValuesIn(pictureNames()),
                         [](const auto& p) {
                           std::string name = p.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace wtp1::picgen

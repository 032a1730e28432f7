/*
 * Checks both outcomes of encodeIndexedPng: a PngError whose text names the cause, or the bytes of
 * a palette PNG. The good picture is inspected directly in the output, without a decoder.
 */
#include "platform/png_encoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wtp1::platform {
namespace {

struct BadPicture {
  const char* what;
  int width;
  int height;
  std::size_t pixels;
  std::size_t paletteEntries;
  const char* reason;  // a part of it
};

// What libpng refuses comes out as a PngError once it has given up, as does what never reaches
// it; nothing is thrown through its C code.
TEST(PngEncoderTest, APictureThatCannotBeWrittenIsAPngErrorWithItsReason) {
  // Each row breaks one thing: 15 pixels are one short of 4 * 4. The last row has matching sizes,
  // so it gets as far as libpng, whose default width limit is 1,000,000.
  const BadPicture cases[] = {
      {"no rows", 4, 0, 0, 16, "no picture"},
      {"fewer pixels than the size", 4, 4, 15, 16, "no picture"},
      {"no palette", 4, 4, 16, 0, "no picture"},
      {"more than 256 colours", 4, 4, 16, 257, "no picture"},
      {"wider than libpng takes", 1'000'001, 1, 1'000'001, 16, "IHDR"},
  };
  for (const BadPicture& c : cases) {
    // All indices are zero; only the number of pixels matters.
    const std::vector<std::uint8_t> pixels(c.pixels);
    const std::vector<Rgb> palette(c.paletteEntries);
    try {
      (void)encodeIndexedPng(c.width, c.height, pixels, palette);
      ADD_FAILURE() << c.what << ": encoded";
    } catch (const PngError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.what << ": " << error.what();
    }
  }
}

TEST(PngEncoderTest, WritesASignedPaletteFileOfTheGivenEntries) {
  const std::vector<std::uint8_t> pixels(6, 1);
  const std::vector<Rgb> palette{{0, 0, 0}, {255, 128, 1}};
  const std::vector<std::uint8_t> png = encodeIndexedPng(3, 2, pixels, palette);
  const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8), signature);
  const std::string text(png.begin(), png.end());
  const std::size_t plte = text.find("PLTE");
  ASSERT_NE(plte, std::string::npos);
  // A chunk's four-byte big-endian length stands just before its type, so this is the lowest
  // length byte: 2 * 3 = 6.
  EXPECT_EQ(png[plte - 1], 6) << "two entries of three bytes";
  // The explicit length is needed because the literal starts with zero bytes, which would
  // otherwise end it at once.
  EXPECT_EQ(text.substr(plte + 4, 6), std::string("\0\0\0\xFF\x80\x01", 6));
}

}  // namespace
}  // namespace wtp1::platform

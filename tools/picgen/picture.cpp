#include "picgen/picture.hpp"

#include "platform/little_endian.hpp"

namespace wtp1::picgen {

namespace {

using platform::appendLe16;
using platform::appendLe32;

// 6 bits to 8 so that the top six bits are the value again and 63 becomes 255.
std::uint8_t toEightBits(std::uint8_t v) {
  return static_cast<std::uint8_t>(v << 2 | v >> 4);
}

}  // namespace

void setInterfaceColours(Palette& palette) {
  palette[ui::kDarkEdge] = {2, 2, 6};
  palette[ui::kMessage] = {40, 58, 63};
  // The entries no screen uses are greys, so that nothing drawn in them by mistake stands out.
  palette[242] = {16, 16, 20};
  palette[243] = {26, 26, 30};
  palette[ui::kDimmed] = {46, 50, 56};
  palette[245] = {34, 36, 42};
  palette[246] = {20, 22, 28};
  palette[ui::kField] = {8, 12, 32};
  palette[ui::kFrame] = {62, 44, 16};
  palette[ui::kTitle] = {63, 58, 18};
  palette[ui::kHighlight] = {44, 63, 36};
  palette[251] = {50, 50, 56};
  palette[ui::kList] = {60, 62, 63};
  palette[253] = {12, 12, 16};
  palette[254] = {40, 40, 46};
  palette[ui::kLightEdge] = {56, 58, 62};
}

std::vector<std::uint8_t> encodeBmp(const Picture& picture) {
  constexpr std::uint32_t kPixelOffset = 14 + 40 + 256 * 4;
  constexpr auto kImageBytes = static_cast<std::uint32_t>(kPixelCount);
  std::vector<std::uint8_t> out;
  out.reserve(kPixelOffset + kImageBytes);
  out.push_back('B');
  out.push_back('M');
  appendLe32(out, kPixelOffset + kImageBytes);
  appendLe32(out, 0);  // reserved
  appendLe32(out, kPixelOffset);
  appendLe32(out, 40);
  appendLe32(out, kWidth);
  appendLe32(out, kHeight);  // positive: the bottom row comes first
  appendLe16(out, 1);        // planes
  appendLe16(out, 8);        // bits per pixel
  appendLe32(out, 0);        // no compression
  appendLe32(out, kImageBytes);
  appendLe32(out, 2'835);  // 72 dots per inch, as pixels per metre
  appendLe32(out, 2'835);
  appendLe32(out, 256);  // colours used
  appendLe32(out, 0);    // all of them important
  for (const Rgb6& c : picture.palette) {
    out.push_back(toEightBits(c.b));
    out.push_back(toEightBits(c.g));
    out.push_back(toEightBits(c.r));
    out.push_back(0);
  }
  for (int y = kHeight - 1; y >= 0; --y) {
    const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * kWidth);
    out.insert(out.end(), row, row + kWidth);
  }
  return out;
}

std::vector<PictureRecipe> backgroundPictures() {
  return {
      {"wasser.bmp", "under water: light from above, weed, fish and bubbles", paintWater},
      {"kaktus.bmp", "a saguaro in the desert under the evening sky", paintCactus},
      {"knopf.bmp", "buttons on cloth", paintButtons},
      {"tobel.bmp", "a wooded ravine with a stream", paintRavine},
      {"vogel.bmp", "a bird gliding over hills at sunset", paintBird},
  };
}

}  // namespace wtp1::picgen

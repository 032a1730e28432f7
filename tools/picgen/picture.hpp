#pragma once
// The game's five background pictures: 320x200 with 256 colours, of which 0..239 belong to the
// picture and 240..255 to the texts, frames and fields the screens draw over it.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "picgen/canvas.hpp"

namespace wtp1::picgen {

struct Rgb6 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

using Palette = std::array<Rgb6, 256>;  // 6-bit components, as the DAC takes them

inline constexpr int kPictureColours = 240;

// The interface colours, the same in every picture.
namespace ui {
inline constexpr std::uint8_t kDarkEdge = 240;   // lower and right edge of a raised frame
inline constexpr std::uint8_t kMessage = 241;    // messages, the title screen's menu
inline constexpr std::uint8_t kDimmed = 244;     // help body text, the lower hiscore ranks
inline constexpr std::uint8_t kField = 247;      // behind input fields and the dialog
inline constexpr std::uint8_t kFrame = 248;      // frames, the title screen's second line
inline constexpr std::uint8_t kTitle = 249;      // titles and highlights
inline constexpr std::uint8_t kHighlight = 250;  // the menu item in use
inline constexpr std::uint8_t kList = 252;       // list text, help headings
inline constexpr std::uint8_t kLightEdge = 255;  // upper and left edge of a raised frame
}  // namespace ui

void setInterfaceColours(Palette& palette);

struct Picture {
  Palette palette{};
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kPixelCount);  // top row first

  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }
};

// The canvas in at most kPictureColours colours (median cut, ordered dithering on the DAC's
// 6-bit steps), with the interface colours added.
Picture reduce(const Canvas& canvas);

// An uncompressed 8-bit bottom-up BMP with a 40-byte information header and all 256 colours.
std::vector<std::uint8_t> encodeBmp(const Picture& picture);

struct PictureRecipe {
  std::string_view fileName;  // as the game opens it, lower case on the host
  std::string_view subject;
  Canvas (*paint)();
};

std::vector<PictureRecipe> backgroundPictures();

Canvas paintWater();
Canvas paintCactus();
Canvas paintButtons();
Canvas paintRavine();
Canvas paintBird();

}  // namespace wtp1::picgen

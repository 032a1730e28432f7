/*
 * Flattens the platform's 256 colours into one run of component bytes, colour after colour, at
 * compile time, and hands every caller a reference to that one constant for the program's
 * lifetime.
 */
#include "media/standard_palette.hpp"

#include "platform/vga_palette.hpp"

namespace wtp1::media {

namespace {

constexpr display::Palette flattened(const std::array<platform::Rgb, 256>& colours) {
  display::Palette palette{};
  std::size_t next = 0;
  for (const platform::Rgb& colour : colours) {
    for (const std::uint8_t component : colour) palette[next++] = component;
  }
  return palette;
}

constexpr display::Palette kStandardPalette = flattened(platform::kDefaultPalette);

}  // namespace

const display::Palette& standardVgaPalette() {
  return kStandardPalette;
}

}  // namespace wtp1::media

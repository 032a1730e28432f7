#pragma once
// The colours the video BIOS loads with a mode set: the 16 of the EGA for the text modes, and the
// default palette of mode 13h (the EGA colours, 16 greys, nine colour wheels of 24 hues, 8 black).
#include <array>
#include <cstdint>

namespace wtp1::platform {

using Rgb = std::array<std::uint8_t, 3>;

namespace vga_palette {

inline constexpr std::array<Rgb, 16> kEgaColours = {{{0, 0, 0},
                                                     {0, 0, 42},
                                                     {0, 42, 0},
                                                     {0, 42, 42},
                                                     {42, 0, 0},
                                                     {42, 0, 42},
                                                     {42, 21, 0},
                                                     {42, 42, 42},
                                                     {21, 21, 21},
                                                     {21, 21, 63},
                                                     {21, 63, 21},
                                                     {21, 63, 63},
                                                     {63, 21, 21},
                                                     {63, 21, 63},
                                                     {63, 63, 21},
                                                     {63, 63, 63}}};

inline constexpr std::array<std::uint8_t, 16> kGreys = {0,  5,  8,  11, 14, 17, 20, 24,
                                                        28, 32, 36, 40, 45, 50, 56, 63};

// The default palette's nine colour wheels: for the intensities bright, medium and dark, each at
// high, medium and low saturation, the five component levels from lowest to highest.
using WheelLevels = std::array<std::uint8_t, 5>;
inline constexpr std::array<WheelLevels, 9> kWheels = {{{0, 16, 31, 47, 63},
                                                        {31, 39, 47, 55, 63},
                                                        {45, 49, 54, 58, 63},
                                                        {0, 7, 14, 21, 28},
                                                        {14, 17, 21, 24, 28},
                                                        {20, 22, 24, 26, 28},
                                                        {0, 4, 8, 12, 16},
                                                        {8, 10, 12, 14, 16},
                                                        {11, 12, 13, 15, 16}}};
inline constexpr int kHuesPerWheel = 24;

// Hue 0 is blue; the wheel turns through magenta, red, yellow, green and cyan back to blue.
constexpr Rgb wheelColour(const WheelLevels& l, int hue) {
  if (hue < 5) return {l[hue], l[0], l[4]};
  if (hue < 8) return {l[4], l[0], l[8 - hue]};
  if (hue < 13) return {l[4], l[hue - 8], l[0]};
  if (hue < 16) return {l[16 - hue], l[4], l[0]};
  if (hue < 21) return {l[0], l[4], l[hue - 16]};
  return {l[0], l[24 - hue], l[4]};
}

constexpr std::array<Rgb, 256> makeDefaultPalette() {
  std::array<Rgb, 256> palette{};  // the last 8 entries stay black
  std::size_t next = 0;
  for (const Rgb& colour : kEgaColours) palette[next++] = colour;
  for (const std::uint8_t grey : kGreys) palette[next++] = {grey, grey, grey};
  for (const WheelLevels& levels : kWheels) {
    for (int hue = 0; hue < kHuesPerWheel; ++hue) palette[next++] = wheelColour(levels, hue);
  }
  return palette;
}

inline constexpr std::array<Rgb, 256> kDefaultPalette = makeDefaultPalette();

}  // namespace vga_palette

using vga_palette::kDefaultPalette;
using vga_palette::kEgaColours;

}  // namespace wtp1::platform

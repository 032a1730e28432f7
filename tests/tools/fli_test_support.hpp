/*
 * Builds palettes and whole frames in memory as test input; each call returns a new frame that the
 * caller may change freely.
 */
#pragma once
// Small frames and pictures for the FLI tests.
#include <cstdint>
#include <random>
#include <vector>

#include "fli/fli_writer.hpp"

namespace wtp1::fli::test {

inline Palette greyPalette() {
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Dividing the 256 indexes by 4 gives 0 to 63, the range of a palette component, so four
    // neighbouring entries share each grey.
    const auto v = static_cast<std::uint8_t>(i / 4);
    palette[i] = {v, v, v};
  }
  return palette;
}

inline IndexedFrame filledFrame(std::uint8_t colour) {
  return {std::vector<std::uint8_t>(kPixelCount, colour), greyPalette()};
}

// Horizontal bands with a box in the middle: compresses well as byte runs.
inline IndexedFrame bandedFrame() {
  IndexedFrame frame = filledFrame(0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The bands take colours 10 to 19 and the box 200, so a change to palette entry 200
      // recolours the box alone.
      const bool box = x >= 100 && x < 220 && y >= 60 && y < 140;
      frame.pixels[static_cast<std::size_t>(y * kWidth + x)] =
          static_cast<std::uint8_t>(box ? 200 : 10 + y / 20);
    }
  }
  return frame;
}

inline IndexedFrame noiseFrame(unsigned seed) {
  // The standard fixes the output of std::mt19937, so a seed gives the same pixels on every
  // platform.
  std::mt19937 random(seed);
  IndexedFrame frame = filledFrame(0);
  for (auto& pixel : frame.pixels) pixel = static_cast<std::uint8_t>(random() & 0xFF);
  return frame;
}

inline void setPixel(IndexedFrame& frame, int x, int y, std::uint8_t colour) {
  frame.pixels[static_cast<std::size_t>(y * kWidth + x)] = colour;
}

}  // namespace wtp1::fli::test

#pragma once
// PNG files of pictures in memory: the headless host's captures, the tools' frames and icons.
// Native builds only (libpng); the page shows its pictures itself.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/vga_palette.hpp"

namespace wtp1::platform {

// libpng's reason, thrown once libpng has given up (never through its C code).
class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An 8-bit palette PNG: one colour index a pixel, row by row; the palette as it is (up to 256
// entries, 8-bit components). Throws PngError.
std::vector<std::uint8_t> encodeIndexedPng(int width, int height,
                                           std::span<const std::uint8_t> pixels,
                                           std::span<const Rgb> palette);

// An 8-bit RGB PNG, three bytes a pixel, row by row. Throws PngError.
std::vector<std::uint8_t> encodeRgbPng(int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace wtp1::platform

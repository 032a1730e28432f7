#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace wtp1::test {

struct IndexedPng {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = 0;
  std::vector<std::array<std::uint8_t, 3>> palette;
  std::vector<std::uint8_t> pixels;  // one index a pixel, row by row

  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Reads an 8-bit palette PNG as it is stored, without expanding it; throws on anything else.
IndexedPng readIndexedPng(const std::filesystem::path& file);

}  // namespace wtp1::test

#pragma once
// A pixel of the unchained 256-colour mode, as the VGA's four planes hold it.
#include <cstddef>
#include <cstdint>

#include "platform/vga.hpp"

namespace wtp1::test {

// page: where the page starts in each plane (0 for page 0).
inline std::uint8_t planarPixel(const platform::Vga& vga, int x, int y, std::size_t page = 0) {
  return vga.plane(
      static_cast<std::size_t>(x & 3))[page + static_cast<std::size_t>(y * 80 + x / 4)];
}

}  // namespace wtp1::test

#pragma once
// The DAC's colour components have 6 bits, those of pictures and screens 8: each way the
// nearest value, so that a component goes through 8 bits and back unchanged.
#include <cstdint>

namespace wtp1::platform {

constexpr std::uint8_t eightBitFromSix(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

constexpr std::uint8_t sixBitFromEight(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 63 + 127) / 255);
}

}  // namespace wtp1::platform

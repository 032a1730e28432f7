#pragma once
// A repeatable pseudo-random value in [0, 1) for a point and a seed: the generators' noise.
#include <cstdint>

namespace wtp1::tools {

inline double hashNoise(int x, int y, int seed) {
  auto h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
           static_cast<std::uint32_t>(y) * 0x85EBCA77u ^
           static_cast<std::uint32_t>(seed) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<double>(h) / 4294967296.0;
}

}  // namespace wtp1::tools

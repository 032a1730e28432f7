#pragma once
// The program's one random sequence, seeded once at start; every random choice continues it.
#include <cstdint>
#include <random>

namespace wtp1::game {

class Random {
 public:
  explicit Random(std::uint32_t seed = 0) : engine_(seed) {}
  void seed(std::uint32_t value) { engine_.seed(value); }
  // Uniform in [0, 1), the same on every platform for the same seed.
  double next() { return static_cast<double>(engine_() >> 8) * (1.0 / 16'777'216.0); }

 private:
  std::mt19937 engine_;
};

}  // namespace wtp1::game

#pragma once
// Video pictures onto a fixed palette, frame after frame, without shimmer: a pixel whose colour
// has stayed near the colour it had when its index was chosen keeps that index, so still parts
// of a video come out the same in every frame and cost nothing in the line deltas. The rest is
// dithered with a damped, serpentine error diffusion.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "fli/fli_format.hpp"

namespace wtp1::fli {

struct RemapSettings {
  float dither = 0.5f;   // share of each pixel's error handed on to its neighbours, 0..1
  int keepDistance = 6;  // largest change of any 8-bit channel that keeps the index
};

using Rgb8 = std::array<std::uint8_t, 3>;

// The keep rule for one pixel: its colour now against the colour it had when its index was set.
inline bool keepsIndex(const Rgb8& now, const Rgb8& whenChosen, int keepDistance) {
  const auto near = [keepDistance](int a, int b) {
    return a - b <= keepDistance && b - a <= keepDistance;
  };
  return near(now[0], whenChosen[0]) && near(now[1], whenChosen[1]) && near(now[2], whenChosen[2]);
}

// The nearest palette entry (squared distance of the 8-bit colours) among those allowed,
// remembered for each 6-bit colour once looked up.
class NearestColour {
 public:
  NearestColour(const Palette& palette, std::span<const std::uint8_t> allowed);
  std::uint8_t of(int red, int green, int blue) {
    std::int16_t& entry =
        known_[static_cast<std::size_t>((red >> 2) << 12 | (green >> 2) << 6 | (blue >> 2))];
    if (entry < 0) entry = lookUp(red, green, blue);
    return static_cast<std::uint8_t>(entry);
  }
  const std::array<std::array<int, 3>, 256>& eightBit() const { return eightBit_; }

 private:
  std::uint8_t lookUp(int red, int green, int blue) const;
  std::uint8_t search(int red, int green, int blue) const;

  std::array<std::array<int, 3>, 256> eightBit_{};
  std::vector<std::uint8_t> allowed_;
  std::vector<std::int16_t> known_;  // per 6-bit colour, -1 until looked up
};

class StableRemapper {
 public:
  // `reserved` is an entry no picture pixel is given (the game's drawing colour).
  StableRemapper(const Palette& palette, int reserved, RemapSettings settings);

  // One 320x200 picture (RGB, row by row) to palette indexes, against the pictures before it.
  const std::vector<std::uint8_t>& remap(std::span<const std::uint8_t> rgb);

 private:
  void remapRow(std::span<const std::uint8_t> rgb, int y);

  RemapSettings settings_;
  NearestColour nearest_;
  std::vector<std::uint8_t> indexes_;
  std::vector<std::uint8_t> chosenFrom_;  // each pixel's colour when its index was set
  bool first_ = true;
  int ditherLevel_;
  // Errors for this row and the next, 3 channels, with a pixel of margin on both sides.
  std::vector<int> errorHere_;
  std::vector<int> errorBelow_;
};

}  // namespace wtp1::fli

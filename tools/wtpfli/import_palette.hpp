#pragma once
// The palette side of an import: which colour the game will draw its marks, frame, pointer and
// clock in, and where a scene changes enough to deserve a palette of its own.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "fli/fli_format.hpp"

namespace wtp1::fli {

// The game draws in the first palette entry whose 6-bit red + green + blue reach this, or, when
// there is none, in the brightest (the last of equals).
inline constexpr int kDrawingColourSum = 130;

std::uint8_t drawingColourIndex(const Palette& palette);

// A picture's colours, counted in 8 x 8 x 8 boxes of the 8-bit RGB cube, as shares that add to 1.
class CoarseHistogram {
 public:
  static constexpr int kBoxes = 512;

  // A 320x200 RGB picture.
  static CoarseHistogram of(std::span<const std::uint8_t> rgb);

  // Half the summed difference of the shares: 0 for the same colours, 1 for none in common.
  double distance(const CoarseHistogram& other) const;
  // Takes `other` into a running mean of `count` pictures so far.
  void blend(const CoarseHistogram& other, int count);

  const std::array<float, kBoxes>& shares() const { return shares_; }

 private:
  std::array<float, kBoxes> shares_{};
};

// Light colours the game can draw in (each reaches kDrawingColourSum), in order of preference.
const std::vector<Rgb>& markColourCandidates();

// The candidate farthest, on average over the picture's colours, from what the picture shows.
Rgb chooseMarkColour(const CoarseHistogram& picture);

// The palette the file carries: black first, because the game paints its set-up page and the
// border around the tiles in entry 0; then the mark colour, so that the game picks it to draw
// in; then the picture's colours (at most kPictureColours, a black among them dropped), and
// black for unused entries. `markIndex` tells where the mark colour went.
inline constexpr std::size_t kPictureColours = 254;
Palette arrangePalette(std::span<const Rgb> colours, Rgb mark, std::uint8_t& markIndex);

// Where a new scene starts: a picture far from the mean of the scene so far, once the scene
// has lasted a while (so a flash does not make two).
class SceneCuts {
 public:
  struct Settings {
    double threshold = 0.5;  // distance of CoarseHistogram
    int minimumLength = 9;   // pictures (half a second of ticks)
  };

  SceneCuts() : SceneCuts(Settings{}) {}
  explicit SceneCuts(Settings settings) : settings_(settings) {}

  // True when `picture` begins a new scene; the first picture always does.
  bool startsScene(const CoarseHistogram& picture);

 private:
  Settings settings_;
  CoarseHistogram scene_;
  int length_ = 0;
};

}  // namespace wtp1::fli

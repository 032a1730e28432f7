#pragma once
// How a video picture is fitted to the game's screen: 320x200 pixels shown at 4:3, so a pixel
// is 5:6 (taller than wide), and the source's own sample aspect and rotation count too.
#include <cstddef>
#include <cstdint>
#include <span>

namespace wtp1::fli {

enum class Fit : std::uint8_t { crop, pad };

struct SourceShape {
  int width = 0;  // coded pixels
  int height = 0;
  int sarNum = 1;  // sample aspect ratio (width of a pixel over its height); 0 means 1
  int sarDen = 1;
  int clockwise = 0;  // 0, 90, 180 or 270: how far the picture is turned for display
};

struct FitPlan {
  // The part of the coded picture that is used, in coded pixels.
  int cropLeft = 0, cropTop = 0, cropWidth = 0, cropHeight = 0;
  // Where it lands on the 320x200 screen, after turning; the rest is black.
  int destX = 0, destY = 0, destWidth = 0, destHeight = 0;
  // The size the cropped picture is scaled to before it is turned.
  int scaledWidth = 0, scaledHeight = 0;
  int clockwise = 0;
};

// Throws std::invalid_argument for a shape without pixels or a turn that is not a right angle.
FitPlan planFit(const SourceShape& source, Fit fit);

// Turns a picture of width x height RGB pixels clockwise by 0, 90, 180 or 270 degrees and writes
// it into the 320x200 RGB screen at (destX, destY).
void placeTurned(std::span<const std::uint8_t> rgb, int width, int height, int clockwise,
                 std::span<std::uint8_t> screen, int destX, int destY);

}  // namespace wtp1::fli

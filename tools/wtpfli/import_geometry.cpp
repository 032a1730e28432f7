/*
 * Works out which centred part of a video picture to use and where it lands on the 320x200 screen,
 * then copies the turned pixels there. planFit only computes numbers: it compares shapes as
 * displayed, after sample aspect and turn, but gives the crop in coded pixels. The picture must
 * then be cropped and scaled to scaledWidth by scaledHeight, the size before turning, which
 * placeTurned takes as width and height. placeTurned writes only the destination rectangle, so the
 * black around a padded picture has to be in the screen buffer already.
 */
#include "wtpfli/import_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "fli/fli_format.hpp"

namespace wtp1::fli {
namespace {

constexpr double kScreenAspect = 4.0 / 3.0;

bool turnedSideways(int clockwise) {
  return clockwise == 90 || clockwise == 270;
}

int roundedAtLeastOne(double value) {
  return std::max(1, static_cast<int>(std::lround(value)));
}

// A centred span of `kept` out of `whole`, from an even pixel: an odd start would shift the
// colour of subsampled chroma a pixel against the brightness.
int centredStart(int whole, int kept) {
  return ((whole - kept) / 2) & ~1;
}

}  // namespace

FitPlan planFit(const SourceShape& source, Fit fit) {
  if (source.width <= 0 || source.height <= 0) throw std::invalid_argument("a picture of no size");
  if (source.clockwise % 90 != 0 || source.clockwise < 0 || source.clockwise >= 360) {
    throw std::invalid_argument("a turn that is not a right angle");
  }
  // A sample aspect with a zero or negative part counts as square pixels, which also avoids
  // dividing by zero.
  const double sar = source.sarNum > 0 && source.sarDen > 0
                         ? static_cast<double>(source.sarNum) / source.sarDen
                         : 1.0;
  const bool sideways = turnedSideways(source.clockwise);
  const double codedWide = source.width * sar;
  // A turn by 90 or 270 swaps the displayed sides: 1920x1080 with square pixels, turned by 90, has
  // a shown aspect of 1080 / 1920 = 0.5625.
  const double shownAspect =
      sideways ? source.height / codedWide : codedWide / static_cast<double>(source.height);

  FitPlan plan;
  plan.clockwise = source.clockwise;
  plan.cropWidth = source.width;
  plan.cropHeight = source.height;
  plan.destWidth = kWidth;
  plan.destHeight = kHeight;
  const bool wider = shownAspect > kScreenAspect;
  if (fit == Fit::crop) {
    // The share of the shown width (or height) that fills the screen.
    const double kept = wider ? kScreenAspect / shownAspect : shownAspect / kScreenAspect;
    // Shown across is coded down when the picture is turned sideways.
    const bool cropCodedWidth = wider != sideways;
    // For that turned picture kept is 0.5625 / 1.3333 = 0.4219, and the shown height to be cut is
    // the coded width: cropWidth is 810, and cropLeft is 1110 / 2 = 555, taken down to the even
    // 554.
    if (cropCodedWidth) {
      plan.cropWidth = std::min(source.width, roundedAtLeastOne(source.width * kept));
    } else {
      plan.cropHeight = std::min(source.height, roundedAtLeastOne(source.height * kept));
    }
    plan.cropLeft = centredStart(source.width, plan.cropWidth);
    plan.cropTop = centredStart(source.height, plan.cropHeight);
  } else if (wider) {
    // Padding keeps the whole picture: 16:9 gets 200 * 0.75 = 150 rows, and destY becomes 25.
    plan.destHeight = std::min(kHeight, roundedAtLeastOne(kHeight * kScreenAspect / shownAspect));
  } else {
    plan.destWidth = std::min(kWidth, roundedAtLeastOne(kWidth * shownAspect / kScreenAspect));
  }
  plan.destX = (kWidth - plan.destWidth) / 2;
  plan.destY = (kHeight - plan.destHeight) / 2;
  plan.scaledWidth = sideways ? plan.destHeight : plan.destWidth;
  plan.scaledHeight = sideways ? plan.destWidth : plan.destHeight;
  return plan;
}

void placeTurned(std::span<const std::uint8_t> rgb, int width, int height, int clockwise,
                 std::span<std::uint8_t> screen, int destX, int destY) {
  const bool sideways = turnedSideways(clockwise);
  const int outWidth = sideways ? height : width;
  const int outHeight = sideways ? width : height;
  if (rgb.size() < static_cast<std::size_t>(width) * height * 3 || destX < 0 || destY < 0 ||
      destX + outWidth > kWidth || destY + outHeight > kHeight || screen.size() < kPixelCount * 3) {
    throw std::invalid_argument("a turned picture that does not fit the screen");
  }
  for (int y = 0; y < outHeight; ++y) {
    for (int x = 0; x < outWidth; ++x) {
      int sx = x;
      int sy = y;
      // Each case finds the source pixel for a screen position: at 90 the top left of the result
      // comes from the source's bottom left, (0, height - 1).
      switch (clockwise) {
        case 90:
          sx = y;
          sy = height - 1 - x;
          break;
        case 180:
          sx = width - 1 - x;
          sy = height - 1 - y;
          break;
        case 270:
          sx = width - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      const auto from = (static_cast<std::size_t>(sy) * width + sx) * 3;
      const auto to = (static_cast<std::size_t>(destY + y) * kWidth + destX + x) * 3;
      std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(from), 3,
                  screen.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
}

}  // namespace wtp1::fli

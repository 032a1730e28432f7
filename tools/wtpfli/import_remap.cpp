#include "wtpfli/import_remap.hpp"

// Algorithms in their iterator forms: the page's importer builds this file with Emscripten's
// standard library, which has no ranges algorithms yet.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "wtpfli/indexed_png.hpp"

namespace wtp1::fli {
namespace {

constexpr std::size_t kErrorWidth = (kWidth + 2) * 3;
// Error carried into a pixel is capped, so that a long dark or light area does not pile it up.
constexpr int kMaxCarriedError = 48;
// Errors are kept in fixed point: the dither level in 1/256, the shares in 1/16.
constexpr int kDitherOne = 256;
constexpr int kErrorShift = 12;
constexpr int kErrorHalf = 1 << (kErrorShift - 1);

}  // namespace

NearestColour::NearestColour(const Palette& palette, std::span<const std::uint8_t> allowed)
    : allowed_(allowed.begin(), allowed.end()), known_(1 << 18, -1) {
  if (allowed_.empty()) throw std::invalid_argument("no palette entry to map to");
  for (std::size_t i = 0; i < palette.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) eightBit_[i][c] = eightBitFromSix(palette[i][c]);
  }
  std::stable_sort(allowed_.begin(), allowed_.end(), [this](std::uint8_t a, std::uint8_t b) {
    return eightBit_[a][0] < eightBit_[b][0];
  });
}

// Each 6-bit colour stands for the 8-bit colour the VGA makes of it.
std::uint8_t NearestColour::lookUp(int red, int green, int blue) const {
  return search(eightBitFromSix(static_cast<std::uint8_t>(red >> 2)),
                eightBitFromSix(static_cast<std::uint8_t>(green >> 2)),
                eightBitFromSix(static_cast<std::uint8_t>(blue >> 2)));
}

// The entries lie sorted by red: the search goes outwards from the wanted red and stops on
// each side where the red difference alone is no better than the best found.
std::uint8_t NearestColour::search(int red, int green, int blue) const {
  const auto start =
      std::lower_bound(allowed_.begin(), allowed_.end(), red,
                       [this](std::uint8_t i, int r) { return eightBit_[i][0] < r; });
  std::uint8_t best = allowed_.front();
  int bestDistance = std::numeric_limits<int>::max();
  const auto consider = [&](std::uint8_t i) {
    const auto& c = eightBit_[i];
    const int dr = (c[0] - red) * (c[0] - red);
    if (dr >= bestDistance) return false;
    const int d = dr + (c[1] - green) * (c[1] - green) + (c[2] - blue) * (c[2] - blue);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
    return true;
  };
  for (auto up = start; up != allowed_.end() && consider(*up); ++up) {
  }
  for (auto down = start; down != allowed_.begin() && consider(*(down - 1)); --down) {
  }
  return best;
}

namespace {

std::vector<std::uint8_t> allEntriesBut(int reserved) {
  std::vector<std::uint8_t> allowed;
  for (int i = 0; i < 256; ++i) {
    if (i != reserved) allowed.push_back(static_cast<std::uint8_t>(i));
  }
  return allowed;
}

}  // namespace

StableRemapper::StableRemapper(const Palette& palette, int reserved, RemapSettings settings)
    : settings_(settings),
      nearest_(palette, allEntriesBut(reserved)),
      indexes_(kPixelCount, 0),
      chosenFrom_(kPixelCount * 3, 0),
      ditherLevel_(
          static_cast<int>(std::lround(std::clamp(settings.dither, 0.0f, 1.0f) * kDitherOne))),
      errorHere_(kErrorWidth, 0),
      errorBelow_(kErrorWidth, 0) {}

const std::vector<std::uint8_t>& StableRemapper::remap(std::span<const std::uint8_t> rgb) {
  if (rgb.size() != kPixelCount * 3) throw std::invalid_argument("a picture that is not 320x200");
  std::fill(errorHere_.begin(), errorHere_.end(), 0);
  for (int y = 0; y < kHeight; ++y) {
    remapRow(rgb, y);
    std::swap(errorHere_, errorBelow_);
  }
  first_ = false;
  return indexes_;
}

namespace {

int carried(int error) {
  return std::clamp((error + kErrorHalf) >> kErrorShift, -kMaxCarriedError, kMaxCarriedError);
}

// One channel's share of the error diffusion along a row, in 1/16 of a level times the dither
// level: 7/16 of a pixel's error to the next pixel of the row, 3/16, 5/16 and 1/16 to the three
// below it. The row below is written once a pixel, from sums kept as the row goes.
struct Diffusion {
  int ahead = 0;   // for the next pixel of this row
  int behind = 0;  // for the pixel below the previous one
  int below = 0;   // for the pixel below this one

  // The error of the pixel at `at`; stores the final sum of the pixel below the previous one.
  void spread(int error, int* row, int at, int step) {
    row[at - step] = behind + error * 3;
    behind = below + error * 5;
    below = error;
    ahead = error * 7;
  }
  void finish(int* row, int at, int step) {
    row[at] = behind;
    row[at + step] = below;
  }
};

}  // namespace

void StableRemapper::remapRow(std::span<const std::uint8_t> rgb, int y) {
  const bool leftToRight = (y & 1) == 0;
  const int step = leftToRight ? 3 : -3;
  const auto& entries = nearest_.eightBit();
  const std::size_t rowStart = static_cast<std::size_t>(y) * kWidth;
  const std::uint8_t* source = rgb.data() + rowStart * 3;
  std::uint8_t* chosenFrom = chosenFrom_.data() + rowStart * 3;
  std::uint8_t* indexes = indexes_.data() + rowStart;
  const int* here = errorHere_.data();
  int* below = errorBelow_.data();
  const int keep = first_ ? -1 : settings_.keepDistance;
  std::array<Diffusion, 3> diffusion{};
  int x = leftToRight ? 0 : kWidth - 1;
  const int dx = leftToRight ? 1 : -1;
  for (int i = 0; i < kWidth; ++i, x += dx) {
    const int at = x * 3;
    const int e = at + 3;  // the error arrays have a pixel of margin on either side
    const Rgb8 now = {source[at], source[at + 1], source[at + 2]};
    const int red = now[0] + carried(here[e] + diffusion[0].ahead);
    const int green = now[1] + carried(here[e + 1] + diffusion[1].ahead);
    const int blue = now[2] + carried(here[e + 2] + diffusion[2].ahead);
    const bool kept =
        keepsIndex(now, {chosenFrom[at], chosenFrom[at + 1], chosenFrom[at + 2]}, keep);
    if (!kept) {
      indexes[x] =
          nearest_.of(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
      chosenFrom[at] = now[0];
      chosenFrom[at + 1] = now[1];
      chosenFrom[at + 2] = now[2];
    }
    // A pixel that kept its index does not answer the error around it, so it hands on only its
    // own: relayed, the error of moving parts would pile up across still ones (at full dither
    // the 4-second zoom lost 3 dB that way).
    const auto& got = entries[indexes[x]];
    const int wantedRed = kept ? now[0] : red;
    const int wantedGreen = kept ? now[1] : green;
    const int wantedBlue = kept ? now[2] : blue;
    diffusion[0].spread((wantedRed - got[0]) * ditherLevel_, below, e, step);
    diffusion[1].spread((wantedGreen - got[1]) * ditherLevel_, below + 1, e, step);
    diffusion[2].spread((wantedBlue - got[2]) * ditherLevel_, below + 2, e, step);
  }
  const int last = (leftToRight ? kWidth - 1 : 0) * 3 + 3;
  for (int c = 0; c < 3; ++c) diffusion[static_cast<std::size_t>(c)].finish(below + c, last, step);
}

}  // namespace wtp1::fli

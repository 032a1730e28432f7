/*
 * Resamples planes of bytes with a bicubic filter in two passes, and turns scaled brightness and
 * colour planes into packed RGB. The constructor works out the weights once for a pair of sizes;
 * scale() then applies them to each plane of that size. Its float buffer belongs to the object and
 * is overwritten by each call, so one scaler can't run two calls at once.
 */
#include "wtpfli_web/picture_scaler.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace wtp1::fli {
namespace {

constexpr double kB = 0;
constexpr double kC = 0.6;

// Zero from 2 on. With these constants it is 1 at 0 and 0 at 1, so equal sizes leave samples as
// they are; between 1 and 2 it goes negative (-0.075 at 1.5), so sums can leave 0..255.
double cubic(double x) {
  x = std::fabs(x);
  if (x < 1) {
    return ((12 - 9 * kB - 6 * kC) * x * x * x + (-18 + 12 * kB + 6 * kC) * x * x + (6 - 2 * kB)) /
           6;
  }
  if (x < 2) {
    return ((-kB - 6 * kC) * x * x * x + (6 * kB + 30 * kC) * x * x + (-12 * kB - 48 * kC) * x +
            (8 * kB + 24 * kC)) /
           6;
  }
  return 0;
}

// Clamped before the cast, which would wrap 260 to 4.
std::uint8_t toByte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

PlaneScaler::Taps PlaneScaler::tapsFor(int from, int to) {
  const double ratio = static_cast<double>(from) / to;
  const double stretch = std::max(1.0, ratio);  // the kernel covers as many source samples
  Taps taps;
  // Room for a radius of 2 * stretch on both sides: halving 640 to 320 gives 9 taps, enlarging 5.
  taps.size = static_cast<int>(std::ceil(2 * stretch)) * 2 + 1;
  taps.first.resize(static_cast<std::size_t>(to));
  taps.weights.assign(static_cast<std::size_t>(to) * taps.size, 0.0f);
  std::vector<double> weights(static_cast<std::size_t>(taps.size));
  for (int x = 0; x < to; ++x) {
    // Lines up pixel centres: when halving, output 0 sits at source 0.5 and its taps start at -4.
    // Positions outside the plane are left for scale() to clamp.
    const double centre = (x + 0.5) * ratio - 0.5;
    const int first = static_cast<int>(std::floor(centre)) - taps.size / 2;
    taps.first[static_cast<std::size_t>(x)] = first;
    double sum = 0;
    for (int t = 0; t < taps.size; ++t) {
      weights[static_cast<std::size_t>(t)] = cubic((first + t - centre) / stretch);
      sum += weights[static_cast<std::size_t>(t)];
    }
    // The weights must add up to 1, or a flat area would change brightness.
    for (int t = 0; t < taps.size; ++t) {
      taps.weights[static_cast<std::size_t>(x) * taps.size + t] =
          static_cast<float>(weights[static_cast<std::size_t>(t)] / sum);
    }
  }
  return taps;
}

PlaneScaler::PlaneScaler(int fromWidth, int fromHeight, int toWidth, int toHeight)
    : fromWidth_(fromWidth), fromHeight_(fromHeight), toWidth_(toWidth), toHeight_(toHeight) {
  if (fromWidth <= 0 || fromHeight <= 0 || toWidth <= 0 || toHeight <= 0) {
    throw std::invalid_argument("a picture of no size");
  }
  across_ = tapsFor(fromWidth, toWidth);
  down_ = tapsFor(fromHeight, toHeight);
  rows_.resize(static_cast<std::size_t>(toWidth) * fromHeight);
}

// Across first, each source row into rows_; then down, each output sample from its column.
void PlaneScaler::scale(const PlaneView& from, std::vector<std::uint8_t>& out) {
  if (from.width != fromWidth_ || from.height != fromHeight_ || from.data == nullptr) {
    throw std::invalid_argument("a picture of another size");
  }
  const auto clamped = [](int at, int size) { return std::clamp(at, 0, size - 1); };
  for (int y = 0; y < fromHeight_; ++y) {
    const std::uint8_t* row = from.data + static_cast<std::ptrdiff_t>(y) * from.stride;
    float* scaled = rows_.data() + static_cast<std::size_t>(y) * toWidth_;
    for (int x = 0; x < toWidth_; ++x) {
      const float* weights = across_.weights.data() + static_cast<std::size_t>(x) * across_.size;
      const int first = across_.first[static_cast<std::size_t>(x)];
      float sum = 0;
      for (int t = 0; t < across_.size; ++t) {
        // Taps beyond an edge repeat the edge sample.
        sum += weights[t] *
               row[static_cast<std::ptrdiff_t>(clamped(first + t, fromWidth_)) * from.step];
      }
      // Left unrounded and unclamped, so overshoot can still cancel in the pass down.
      scaled[x] = sum;
    }
  }
  out.resize(static_cast<std::size_t>(toWidth_) * toHeight_);
  for (int y = 0; y < toHeight_; ++y) {
    const float* weights = down_.weights.data() + static_cast<std::size_t>(y) * down_.size;
    const int first = down_.first[static_cast<std::size_t>(y)];
    std::uint8_t* line = out.data() + static_cast<std::size_t>(y) * toWidth_;
    for (int x = 0; x < toWidth_; ++x) {
      float sum = 0;
      for (int t = 0; t < down_.size; ++t) {
        sum += weights[t] *
               rows_[static_cast<std::size_t>(clamped(first + t, fromHeight_)) * toWidth_ + x];
      }
      line[x] = toByte(sum);
    }
  }
}

// swscale's fixed-point stages truncate, the native import's pictures so come out darker by
// about this much in every channel; the page matches them (52 dB apart, not 44).
constexpr double kSwscaleTruncation = 1.5;

// Colour samples at half the width: each serves two pixels side by side.
void yuvToRgb(std::span<const std::uint8_t> luma, std::span<const std::uint8_t> blue,
              std::span<const std::uint8_t> red, int width, int height, YuvMatrix matrix,
              std::vector<std::uint8_t>& rgb) {
  // Rounded up so an odd last column has colour: width 5 gives 3 samples, and pixel 4 reads sample
  // 2. Rows are not halved.
  const int chromaWidth = (width + 1) / 2;
  if (luma.size() != static_cast<std::size_t>(width) * height ||
      blue.size() != static_cast<std::size_t>(chromaWidth) * height || red.size() != blue.size()) {
    throw std::invalid_argument("planes of other sizes");
  }
  const bool hd = matrix == YuvMatrix::bt709;
  const double kr = hd ? 0.2126 : 0.299;
  const double kb = hd ? 0.0722 : 0.114;
  const double kg = 1 - kr - kb;
  const double yScale = 255.0 / 219;
  const double cScale = 255.0 / 224;
  rgb.resize(luma.size() * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      const std::size_t c = static_cast<std::size_t>(y) * chromaWidth + x / 2;
      // Stretches 16..235 to 0..255, then shifts: luma 126 with neutral colour gives 126.58, so
      // 127 in each channel; luma 16 gives -1.5, clamped to 0.
      const double l = (luma[at] - 16) * yScale - kSwscaleTruncation;
      const double pb = (blue[c] - 128) * cScale;
      const double pr = (red[c] - 128) * cScale;
      rgb[at * 3] = toByte(l + 2 * (1 - kr) * pr);
      // Green is what is left of the brightness after the weighted red and blue, hence the
      // division by kg.
      rgb[at * 3 + 1] = toByte(l - (2 * kb * (1 - kb) * pb + 2 * kr * (1 - kr) * pr) / kg);
      rgb[at * 3 + 2] = toByte(l + 2 * (1 - kb) * pb);
    }
  }
}

}  // namespace wtp1::fli

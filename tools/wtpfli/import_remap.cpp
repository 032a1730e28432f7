#include "wtpfli/import_remap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "wtpfli/indexed_png.hpp"

namespace wtp1::fli {
namespace {

constexpr std::size_t kErrorWidth = (kWidth + 2) * 3;
// Error carried into a pixel is capped, so that a long dark or light area does not pile it up.
constexpr float kMaxCarriedError = 48.0f;

std::size_t sixBitKey(int red, int green, int blue) {
  return static_cast<std::size_t>((red >> 2) << 12 | (green >> 2) << 6 | (blue >> 2));
}

int clampChannel(float value) {
  return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

}  // namespace

bool keepsIndex(const Rgb8& now, const Rgb8& whenChosen, int keepDistance) {
  for (std::size_t c = 0; c < 3; ++c) {
    if (std::abs(now[c] - whenChosen[c]) > keepDistance) return false;
  }
  return true;
}

NearestColour::NearestColour(const Palette& palette, std::span<const std::uint8_t> allowed)
    : allowed_(allowed.begin(), allowed.end()), known_(1 << 18, -1) {
  if (allowed_.empty()) throw std::invalid_argument("no palette entry to map to");
  for (std::size_t i = 0; i < palette.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) eightBit_[i][c] = eightBitFromSix(palette[i][c]);
  }
}

std::uint8_t NearestColour::of(int red, int green, int blue) {
  std::int16_t& entry = known_[sixBitKey(red, green, blue)];
  if (entry < 0) {
    entry = search(eightBitFromSix(static_cast<std::uint8_t>(red >> 2)),
                   eightBitFromSix(static_cast<std::uint8_t>(green >> 2)),
                   eightBitFromSix(static_cast<std::uint8_t>(blue >> 2)));
  }
  return static_cast<std::uint8_t>(entry);
}

std::uint8_t NearestColour::search(int red, int green, int blue) const {
  std::uint8_t best = allowed_.front();
  int bestDistance = std::numeric_limits<int>::max();
  for (const std::uint8_t i : allowed_) {
    const auto& c = eightBit_[i];
    const int d = (c[0] - red) * (c[0] - red) + (c[1] - green) * (c[1] - green) +
                  (c[2] - blue) * (c[2] - blue);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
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
      errorHere_(kErrorWidth, 0.0f),
      errorBelow_(kErrorWidth, 0.0f) {}

const std::vector<std::uint8_t>& StableRemapper::remap(std::span<const std::uint8_t> rgb) {
  if (rgb.size() != kPixelCount * 3) throw std::invalid_argument("a picture that is not 320x200");
  std::ranges::fill(errorHere_, 0.0f);
  for (int y = 0; y < kHeight; ++y) {
    std::ranges::fill(errorBelow_, 0.0f);
    remapRow(rgb, y);
    std::swap(errorHere_, errorBelow_);
  }
  first_ = false;
  return indexes_;
}

void StableRemapper::remapRow(std::span<const std::uint8_t> rgb, int y) {
  const bool leftToRight = (y & 1) == 0;
  const int step = leftToRight ? 1 : -1;
  const float share = settings_.dither / 16.0f;
  const auto& entries = nearest_.eightBit();
  for (int i = 0; i < kWidth; ++i) {
    const int x = leftToRight ? i : kWidth - 1 - i;
    const std::size_t pixel = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
    const std::size_t at = pixel * 3;
    const std::size_t e = static_cast<std::size_t>(x + 1) * 3;
    const Rgb8 now = {rgb[at], rgb[at + 1], rgb[at + 2]};
    const Rgb8 before = {chosenFrom_[at], chosenFrom_[at + 1], chosenFrom_[at + 2]};
    std::array<float, 3> wanted{};
    for (std::size_t c = 0; c < 3; ++c) {
      wanted[c] = now[c] + std::clamp(errorHere_[e + c], -kMaxCarriedError, kMaxCarriedError);
    }
    if (first_ || !keepsIndex(now, before, settings_.keepDistance)) {
      indexes_[pixel] = nearest_.of(clampChannel(wanted[0]), clampChannel(wanted[1]),
                                    clampChannel(wanted[2]));
      std::copy(now.begin(), now.end(), chosenFrom_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const auto& got = entries[indexes_[pixel]];
    for (std::size_t c = 0; c < 3; ++c) {
      const float error = (wanted[c] - static_cast<float>(got[c])) * share;
      const auto ahead = static_cast<std::size_t>(static_cast<int>(e + c) + 3 * step);
      const auto behind = static_cast<std::size_t>(static_cast<int>(e + c) - 3 * step);
      errorHere_[ahead] += error * 7;
      errorBelow_[behind] += error * 3;
      errorBelow_[e + c] += error * 5;
      errorBelow_[ahead] += error * 1;
    }
  }
}

}  // namespace wtp1::fli

/*
 * Turns a 320x200 picture into a coarse colour histogram and makes palette and scene decisions
 * from it. The same histogram serves both SceneCuts, which compares it with a running mean, and
 * chooseMarkColour, which looks for a light colour far from the picture's own. arrangePalette then
 * puts black at 0 and the mark at 1. As every candidate sums to at least 134, drawingColourIndex
 * finds such a mark at 1 whatever colours follow.
 */
#include "wtpfli/import_palette.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "wtpfli/indexed_png.hpp"

namespace wtp1::fli {
namespace {

int sum(const Rgb& c) {
  return c[0] + c[1] + c[2];
}

// The 8-bit colour in the middle of a histogram box.
std::array<int, 3> boxCentre(int box) {
  // Red is in bits 6 to 8, green in 3 to 5 and blue in 0 to 2, the packing CoarseHistogram::of
  // uses: box 448 gives 240, 16, 16.
  return {((box >> 6) & 7) * 32 + 16, ((box >> 3) & 7) * 32 + 16, (box & 7) * 32 + 16};
}

double eightBitDistance(const Rgb& sixBit, const std::array<int, 3>& eightBit) {
  double squares = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const double d = eightBitFromSix(sixBit[i]) - eightBit[i];
    squares += d * d;
  }
  return std::sqrt(squares);
}

}  // namespace

std::uint8_t drawingColourIndex(const Palette& palette) {
  int best = 0;
  int bestSum = 0;
  // The scan ends at the first entry to reach the limit, so sums of 0, 134, 189 give 1, not 2. In
  // an all-black palette each entry ties and the result is 255.
  for (int i = 0; i < 256 && bestSum < kDrawingColourSum; ++i) {
    const int s = sum(palette[static_cast<std::size_t>(i)]);
    if (s >= bestSum) {
      best = i;
      bestSum = s;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// Every other pixel of every other row is enough to tell scenes and colours apart.
CoarseHistogram CoarseHistogram::of(std::span<const std::uint8_t> rgb) {
  constexpr std::size_t kStep = 2;
  CoarseHistogram histogram;
  std::array<std::uint32_t, kBoxes> counts{};
  std::uint32_t counted = 0;
  for (std::size_t y = 0; y < kHeight; y += kStep) {
    for (std::size_t x = 0; x < kWidth; x += kStep) {
      const std::size_t i = (y * kWidth + x) * 3;
      if (i + 2 >= rgb.size()) break;
      ++counts[static_cast<std::size_t>((rgb[i] >> 5) << 6 | (rgb[i + 1] >> 5) << 3 |
                                        rgb[i + 2] >> 5)];
      ++counted;
    }
  }
  // At least 1, so that an empty picture gives shares of 0 instead of a division by zero.
  const auto pixels = static_cast<float>(std::max<std::uint32_t>(1, counted));
  for (std::size_t b = 0; b < counts.size(); ++b) {
    histogram.shares_[b] = static_cast<float>(counts[b]) / pixels;
  }
  return histogram;
}

double CoarseHistogram::distance(const CoarseHistogram& other) const {
  double total = 0;
  for (std::size_t b = 0; b < shares_.size(); ++b)
    total += std::fabs(shares_[b] - other.shares_[b]);
  // A share that moves between boxes is counted in both, once lost and once gained, hence the
  // half.
  return total / 2;
}

void CoarseHistogram::blend(const CoarseHistogram& other, int count) {
  // With 3 pictures in the mean the new one weighs 1/4, so each picture counts equally however
  // long the scene.
  const float weight = 1.0f / static_cast<float>(count + 1);
  for (std::size_t b = 0; b < shares_.size(); ++b) {
    shares_[b] += (other.shares_[b] - shares_[b]) * weight;
  }
}

const std::vector<Rgb>& markColourCandidates() {
  static const std::vector<Rgb> candidates = {
      {63, 63, 63}, {63, 63, 8}, {8, 63, 63}, {63, 8, 63}, {63, 36, 36}, {36, 63, 36}, {40, 40, 63},
  };
  return candidates;
}

Rgb chooseMarkColour(const CoarseHistogram& picture) {
  Rgb best = markColourCandidates().front();
  double bestScore = -1;
  for (const Rgb& candidate : markColourCandidates()) {
    double score = 0;
    for (int box = 0; box < CoarseHistogram::kBoxes; ++box) {
      const float share = picture.shares()[static_cast<std::size_t>(box)];
      if (share > 0) score += share * eightBitDistance(candidate, boxCentre(box));
    }
    // The small margin leaves ties with the earlier, preferred candidate in spite of rounding.
    if (score > bestScore + 1e-9) {
      best = candidate;
      bestScore = score;
    }
  }
  return best;
}

Palette arrangePalette(std::span<const Rgb> colours, Rgb mark, std::uint8_t& markIndex) {
  // Entries 0 and 1 are taken, so 254 more fill the palette exactly and `next` cannot run past it.
  if (colours.size() > kPictureColours) {
    throw std::invalid_argument("more than 254 colours besides black and the mark");
  }
  Palette palette{};  // entry 0, and every unused one, black
  markIndex = 1;
  palette[markIndex] = mark;
  std::size_t next = 2;
  constexpr Rgb kBlack{0, 0, 0};
  for (const Rgb& c : colours) {
    if (c != kBlack) palette[next++] = c;
  }
  return palette;
}

bool SceneCuts::startsScene(const CoarseHistogram& picture) {
  const bool cut = length_ == 0 || (length_ >= settings_.minimumLength &&
                                    picture.distance(scene_) > settings_.threshold);
  if (cut) {
    scene_ = picture;
    length_ = 1;
  } else {
    // blend needs the count before this picture, hence the postfix increment: the second picture
    // of a scene is blended with a count of 1.
    scene_.blend(picture, length_++);
  }
  return cut;
}

}  // namespace wtp1::fli

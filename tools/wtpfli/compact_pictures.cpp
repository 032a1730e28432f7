#include "wtpfli/compact_pictures.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace wtp1::fli {
namespace {

// Past this many ones a code gives up and the value follows as 8 bits.
constexpr unsigned kLongestRun = 16;

// Green as it is, red and blue as their distance from green, centred: grey is 128.
std::uint8_t decorrelated(const std::uint8_t* pixel, int channel) {
  if (channel == 0) return pixel[1];
  return static_cast<std::uint8_t>(pixel[channel == 1 ? 0 : 2] - pixel[1] + 128);
}

// The median edge detector of lossless JPEG: the neighbour across an edge, else the plane
// through all three. Without branches: noise would send them the wrong way half the time.
int predicted(int left, int up, int upLeft) {
  const int low = std::min(left, up);
  const int high = std::max(left, up);
  int guess = left + up - upLeft;
  guess = upLeft <= low ? high : guess;
  guess = upLeft >= high ? low : guess;
  return guess;
}

// The Rice parameter follows the mean of the recent codes, one per channel: the least k with
// count << k at or above their sum.
struct Adaptation {
  unsigned sum = 8;
  unsigned count = 1;
  unsigned k = 3;

  void saw(unsigned value) {
    sum += value;
    if (++count == 32) {
      sum >>= 1;
      count >>= 1;
    }
    const int widths = std::bit_width(sum) - std::bit_width(count);
    unsigned least = static_cast<unsigned>(std::max(0, widths));
    least += (count << least) < sum ? 1 : 0;
    k = std::min(least, 7U);
  }
};

// The difference as a byte's distance, -128..127, then 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
unsigned zigzag(int difference) {
  const int distance = static_cast<std::int8_t>(difference);
  return static_cast<unsigned>((distance * 2) ^ (distance >> 31));
}

int unzigzag(unsigned value) {
  return static_cast<int>(value >> 1) ^ -static_cast<int>(value & 1);
}

// Bits from the top down, out four bytes at a time; at most 24 go in at once.
struct CodeWriter {
  std::uint8_t* out;
  std::uint64_t held = 0;
  unsigned count = 0;

  void put(unsigned value, unsigned k) {
    const unsigned run = value >> k;
    if (run >= kLongestRun) {
      held = (held << (kLongestRun + 8)) | (((1U << kLongestRun) - 1) << 8) | value;
      count += kLongestRun + 8;
    } else {
      const unsigned ones = ((1U << run) - 1) << 1;
      held = (held << (run + 1 + k)) | (ones << k) | (value & ((1U << k) - 1));
      count += run + 1 + k;
    }
    if (count >= 32) {
      count -= 32;
      const auto word = static_cast<std::uint32_t>(held >> count);
      for (int b = 3; b >= 0; --b) *out++ = static_cast<std::uint8_t>(word >> (b * 8));
    }
  }
  std::uint8_t* finish() {
    while (count >= 8) {
      count -= 8;
      *out++ = static_cast<std::uint8_t>(held >> count);
    }
    if (count > 0) *out++ = static_cast<std::uint8_t>(held << (8 - count));
    return out;
  }
};

// The codes from the top bit of `held` down; the coded bytes are followed by kPadding zeros,
// so a refill never looks at their end.
constexpr std::size_t kPadding = 8;
struct CodeReader {
  const std::uint8_t* next;
  std::uint64_t held = 0;
  unsigned count = 0;

  // `bits` 0 to 8.
  unsigned take(unsigned bits) {
    const auto value = static_cast<unsigned>((held >> 1) >> (63 - bits));
    held <<= bits;
    count -= bits;
    return value;
  }
  unsigned code(unsigned k) {
    if (count < 32) {
      std::uint64_t word = 0;
      for (int b = 0; b < 4; ++b) word = (word << 8) | next[b];
      next += 4;
      held |= word << (32 - count);
      count += 32;
    }
    const auto ones = std::min(static_cast<unsigned>(std::countl_one(held)), kLongestRun);
    if (ones == kLongestRun) {
      take(kLongestRun);
      return take(8);
    }
    take(ones + 1);
    return (ones << k) | take(k);
  }
};

// Each sample of a row (3 a pixel) is coded as its distance from a guess made of the samples
// before it: `sample(i, guess)` gives it, from the picture or from the codes.
template <typename Sample>
void eachSample(std::uint8_t* row, const std::uint8_t* above, std::size_t samples, bool firstRow,
                Sample sample) {
  for (std::size_t i = 0; i < 3; ++i) row[i] = sample(i, firstRow ? 0 : above[i]);
  for (std::size_t i = 3; i < samples; ++i) {
    const int guess = firstRow ? row[i - 3] : predicted(row[i - 3], above[i], above[i - 3]);
    row[i] = sample(i, guess);
  }
}

}  // namespace

CompactPictures::CompactPictures(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("pictures of no size");
}

void CompactPictures::append(std::span<const std::uint8_t> record) {
  const std::size_t samples = static_cast<std::size_t>(width_) * 3;
  if (record.size() != samples * height_) throw std::runtime_error("a record of another size");
  // At most kLongestRun + 8 bits a sample.
  scratch_.resize(record.size() * 3 + 8);
  CodeWriter codes{scratch_.data()};
  std::vector<std::uint8_t> above(samples);
  std::vector<std::uint8_t> row(samples);
  Adaptation channels[3];
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* pixels = record.data() + static_cast<std::size_t>(y) * samples;
    eachSample(row.data(), above.data(), samples, y == 0, [&](std::size_t i, int guess) {
      const std::size_t channel = i % 3;
      const std::uint8_t value = decorrelated(pixels + i - channel, static_cast<int>(channel));
      const unsigned code = zigzag(value - guess);
      codes.put(code, channels[channel].k);
      channels[channel].saw(code);
      return value;
    });
    std::swap(above, row);
  }
  const auto length = static_cast<std::size_t>(codes.finish() - scratch_.data());
  std::vector<std::uint8_t> coded(length + kPadding, 0);
  std::copy_n(scratch_.begin(), length, coded.begin());
  bytesHeld_ += coded.size();
  mostBytesHeld_ = std::max(mostBytesHeld_, bytesHeld_);
  records_.push_back(std::move(coded));
}

void CompactPictures::read(std::size_t index, std::span<std::uint8_t> into) const {
  const std::size_t samples = static_cast<std::size_t>(width_) * 3;
  if (index >= records_.size() || into.size() != samples * height_) {
    throw std::logic_error("no such record");
  }
  CodeReader codes{records_[index].data()};
  std::vector<std::uint8_t> above(samples);
  std::vector<std::uint8_t> row(samples);
  Adaptation channels[3];
  for (int y = 0; y < height_; ++y) {
    eachSample(row.data(), above.data(), samples, y == 0, [&](std::size_t i, int guess) {
      Adaptation& adaptation = channels[i % 3];
      const unsigned code = codes.code(adaptation.k);
      adaptation.saw(code);
      return static_cast<std::uint8_t>(guess + unzigzag(code));
    });
    std::uint8_t* pixels = into.data() + static_cast<std::size_t>(y) * samples;
    // Green first in each pixel: red and blue are rebuilt from it.
    for (std::size_t i = 0; i < samples; i += 3) {
      pixels[i + 1] = row[i];
      pixels[i] = static_cast<std::uint8_t>(row[i + 1] + row[i] - 128);
      pixels[i + 2] = static_cast<std::uint8_t>(row[i + 2] + row[i] - 128);
    }
    std::swap(above, row);
  }
}

void CompactPictures::clear() {
  records_.clear();
  records_.shrink_to_fit();
  bytesHeld_ = 0;
}

}  // namespace wtp1::fli

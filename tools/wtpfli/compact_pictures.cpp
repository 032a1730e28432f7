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
// through all three.
int predicted(int left, int up, int upLeft) {
  if (upLeft >= std::max(left, up)) return std::min(left, up);
  if (upLeft <= std::min(left, up)) return std::max(left, up);
  return left + up - upLeft;
}

// The Rice parameter follows the mean of the recent codes, one per channel.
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
    k = 0;
    while ((count << k) < sum && k < 7) ++k;
  }
};

// The guess for sample `i` of a row (3 a pixel) from the row so far and the one above.
int guessFor(const std::uint8_t* row, const std::uint8_t* above, std::size_t i, bool firstRow) {
  if (firstRow) return i >= 3 ? row[i - 3] : 0;
  if (i < 3) return above[i];
  return predicted(row[i - 3], above[i], above[i - 3]);
}

unsigned zigzag(int difference) {
  const auto signedByte = static_cast<std::int8_t>(difference);
  return signedByte >= 0 ? 2U * static_cast<unsigned>(signedByte)
                         : 2U * static_cast<unsigned>(-signedByte) - 1U;
}

int unzigzag(unsigned value) {
  return (value & 1) != 0 ? -static_cast<int>((value + 1) / 2) : static_cast<int>(value / 2);
}

// Codes a row's decorrelated samples after the row above.
std::uint8_t* codeRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t samples,
                      bool firstRow, Adaptation* channels, std::uint64_t& held, unsigned& count,
                      std::uint8_t* out) {
  for (std::size_t i = 0; i < samples; ++i) {
    Adaptation& adaptation = channels[i % 3];
    const unsigned code = zigzag(row[i] - guessFor(row, above, i, firstRow));
    const unsigned k = adaptation.k;
    const unsigned run = code >> k;
    if (run >= kLongestRun) {
      held = (held << (kLongestRun + 8)) | (((1U << kLongestRun) - 1) << 8) | code;
      count += kLongestRun + 8;
    } else {
      held = (held << (run + 1 + k)) | (((((1U << run) - 1) << 1)) << k) | (code & ((1U << k) - 1));
      count += run + 1 + k;
    }
    while (count >= 8) {
      count -= 8;
      *out++ = static_cast<std::uint8_t>(held >> count);
    }
    adaptation.saw(code);
  }
  return out;
}

}  // namespace

CompactPictures::CompactPictures(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("pictures of no size");
}

void CompactPictures::append(std::span<const std::uint8_t> record) {
  const std::size_t samples = static_cast<std::size_t>(width_) * 3;
  if (record.size() != samples * height_) throw std::runtime_error("a record of another size");
  // At most kLongestRun + 8 bits a sample.
  std::vector<std::uint8_t> coded(record.size() * 3 + 8);
  std::uint8_t* out = coded.data();
  std::vector<std::uint8_t> above(samples);
  std::vector<std::uint8_t> row(samples);
  Adaptation channels[3];
  std::uint64_t held = 0;
  unsigned count = 0;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* pixels = record.data() + static_cast<std::size_t>(y) * samples;
    for (std::size_t i = 0; i < samples; ++i) {
      row[i] = decorrelated(pixels + i - i % 3, static_cast<int>(i % 3));
    }
    out = codeRow(row.data(), above.data(), samples, y == 0, channels, held, count, out);
    std::swap(above, row);
  }
  if (count > 0) *out++ = static_cast<std::uint8_t>(held << (8 - count));
  coded.resize(static_cast<std::size_t>(out - coded.data()));
  coded.shrink_to_fit();
  bytesHeld_ += coded.size();
  mostBytesHeld_ = std::max(mostBytesHeld_, bytesHeld_);
  records_.push_back(std::move(coded));
}

namespace {

// The codes from the top bit of `held` down, at least 32 bits of them after each fill.
struct CodeReader {
  const std::uint8_t* next;
  const std::uint8_t* end;
  std::uint64_t held = 0;
  unsigned count = 0;

  void fill() {
    while (count <= 56) {
      held |= static_cast<std::uint64_t>(next < end ? *next : 0) << (56 - count);
      ++next;
      count += 8;
    }
  }
  unsigned take(unsigned bits) {
    const auto value = bits == 0 ? 0U : static_cast<unsigned>(held >> (64 - bits));
    held <<= bits;
    count -= bits;
    return value;
  }
  unsigned code(unsigned k) {
    fill();
    const auto ones = std::min(static_cast<unsigned>(std::countl_one(held)), kLongestRun);
    if (ones == kLongestRun) {
      take(kLongestRun);
      return take(8);
    }
    take(ones + 1);
    return (ones << k) | take(k);
  }
};

void decodeRow(std::uint8_t* row, const std::uint8_t* above, std::size_t samples, bool firstRow,
               Adaptation* channels, CodeReader& codes) {
  for (std::size_t i = 0; i < samples; ++i) {
    Adaptation& adaptation = channels[i % 3];
    const unsigned code = codes.code(adaptation.k);
    row[i] = static_cast<std::uint8_t>(guessFor(row, above, i, firstRow) + unzigzag(code));
    adaptation.saw(code);
  }
}

}  // namespace

void CompactPictures::read(std::size_t index, std::span<std::uint8_t> into) const {
  const std::size_t samples = static_cast<std::size_t>(width_) * 3;
  if (index >= records_.size() || into.size() != samples * height_) {
    throw std::logic_error("no such record");
  }
  const std::vector<std::uint8_t>& coded = records_[index];
  CodeReader codes{coded.data(), coded.data() + coded.size()};
  std::vector<std::uint8_t> above(samples);
  std::vector<std::uint8_t> row(samples);
  Adaptation channels[3];
  for (int y = 0; y < height_; ++y) {
    decodeRow(row.data(), above.data(), samples, y == 0, channels, codes);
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

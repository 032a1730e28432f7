// icongen PICTURE.bmp SIZE OUT.png [--left X]: the desktop icon, a square of the game's own
// picture as the monitor shows it (its pixels are 1.2 times as tall as wide), SIZE pixels across.
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/generated_file.hpp"
#include "media/bmp_loader.hpp"
#include "platform/png_encoder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wtp1;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kSquareColumns = 240;  // 200 rows of 1.2 look as tall as 240 columns are wide
constexpr int kSamples = 4;          // per output pixel and axis

struct Rgb {
  std::uint8_t r, g, b;
};

// Pixels are palette indexes, and a byte cannot exceed 255, so the 256 entries cover every value.
// at() checks no bounds: callers must keep x in 0..319 and y in 0..199.
struct Picture {
  std::array<Rgb, 256> palette{};
  std::vector<std::uint8_t> pixels;  // top-down
  Rgb at(int x, int y) const {
    return palette[pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)]];
  }
};

Picture readPicture(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives an empty vector here rather than an error, so it reaches
  // the layout check like any other content.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (!media::IsAcceptedBmpLayout(bytes, bytes.size())) {
    throw std::runtime_error(file.string() + ": not a picture of the game's layout");
  }
  Picture picture;
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    // Colour table entries are four bytes in the order blue, green, red, unused, hence the
    // reversed indexes.
    const std::uint8_t* entry = &bytes[media::kBmpColourTableOffset + i * 4];
    picture.palette[i] = {entry[2], entry[1], entry[0]};
  }
  picture.pixels.resize(media::kBmpPixelBytes);
  for (int y = 0; y < kHeight; ++y) {
    // BMP rows are stored bottom-up: y = 0 reads stored row 199. A row of 320 bytes is already a
    // multiple of four, so there is no padding to step over.
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(media::kBmpPixelOffset) +
                      static_cast<std::ptrdiff_t>(kHeight - 1 - y) * kWidth;
    std::copy(from, from + kWidth,
              picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * kWidth);
  }
  return picture;
}

// Each icon pixel averages a grid of samples over its part of the square, so the same code
// shrinks (48) and enlarges (256) without stripes.
std::vector<std::uint8_t> iconPixels(const Picture& picture, int size, int left) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
  // Source distance between samples: at size 48 there are 192 per axis, 1.25 columns and about
  // 1.04 rows apart.
  const double stepX = static_cast<double>(kSquareColumns) / (size * kSamples);
  const double stepY = static_cast<double>(kHeight) / (size * kSamples);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::array<int, 3> sum{};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // The 0.5 samples at cell centres and keeps the index in range: at size 48 the last
          // sample is 191.5 * 1.25 = 239.375, so column 239, and with the largest left of 80 that
          // is 319.
          const int px = left + static_cast<int>(((x * kSamples + sx) + 0.5) * stepX);
          const int py = static_cast<int>(((y * kSamples + sy) + 0.5) * stepY);
          // Colours are averaged, not indexes, since neighbouring indexes need not have similar
          // colours.
          const Rgb c = picture.at(px, py);
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
        }
      }
      for (const int channel : sum) {
        // Adding half the divisor rounds to nearest; sixteen samples of 255 give (4080 + 8) / 16 =
        // 255, so the byte cannot overflow.
        rgb.push_back(
            static_cast<std::uint8_t>((channel + kSamples * kSamples / 2) / (kSamples * kSamples)));
      }
    }
  }
  return rgb;
}

int parseNumber(std::string_view text, int min, int max) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "48px"; empty or overflowing input sets ec.
  if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max) {
    throw std::invalid_argument("not a number from " + std::to_string(min) + " to " +
                                std::to_string(max) + ": '" + std::string(text) + "'");
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 6 && std::string_view(argv[4]) == "--left")) {
    std::cerr << "usage: icongen PICTURE.bmp SIZE OUT.png [--left X]\n";
    return 2;
  }
  try {
    const int size = parseNumber(argv[2], 16, 1024);
    // The limit of 80 keeps all 240 columns inside the picture; the default of 40 centres the
    // square.
    const int left = argc == 6 ? parseNumber(argv[5], 0, kWidth - kSquareColumns)
                               : (kWidth - kSquareColumns) / 2;
    const Picture picture = readPicture(argv[1]);
    // The picture is read and encoded before the write is called, so a failure in either leaves
    // the output file untouched.
    tools::writeGeneratedFile(argv[3],
                              platform::encodeRgbPng(size, size, iconPixels(picture, size, left)));
  } catch (const std::exception& failure) {
    std::cerr << "icongen: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}

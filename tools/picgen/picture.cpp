#include "picgen/picture.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace wtp1::picgen {

namespace {

// A 6-bit colour packed as r << 12 | g << 6 | b.
using Key = std::uint32_t;
constexpr Key kKeyCount = 1u << 18;

constexpr Key keyOf(int r, int g, int b) {
  return static_cast<Key>(r << 12 | g << 6 | b);
}
constexpr int channel(Key key, int axis) {
  return static_cast<int>(key >> (12 - 6 * axis)) & 63;
}

struct Entry {
  Key key;
  std::uint32_t count;
};

// A run of entries that one palette colour stands for.
struct Cut {
  std::size_t first;
  std::size_t last;  // one past
  std::uint64_t pixels;
  int widestAxis;
  int width;
};

constexpr std::array<std::array<int, 4>, 4> kBayer = {
    {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

int ditheredStep(double value, int x, int y) {
  const double threshold =
      (kBayer[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] + 0.5) / 16;
  return std::clamp(static_cast<int>(std::floor(clamp01(value) * 63 + threshold)), 0, 63);
}

Cut measure(const std::vector<Entry>& entries, std::size_t first, std::size_t last) {
  Cut cut{first, last, 0, 0, 0};
  std::array<int, 3> low{63, 63, 63};
  std::array<int, 3> high{0, 0, 0};
  for (std::size_t i = first; i < last; ++i) {
    cut.pixels += entries[i].count;
    for (int axis = 0; axis < 3; ++axis) {
      low[static_cast<std::size_t>(axis)] =
          std::min(low[static_cast<std::size_t>(axis)], channel(entries[i].key, axis));
      high[static_cast<std::size_t>(axis)] =
          std::max(high[static_cast<std::size_t>(axis)], channel(entries[i].key, axis));
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    const int width = high[static_cast<std::size_t>(axis)] - low[static_cast<std::size_t>(axis)];
    if (width > cut.width) {
      cut.width = width;
      cut.widestAxis = axis;
    }
  }
  return cut;
}

// Splits the cut that covers the most pixels times its widest extent, at its weighted median.
bool splitOnce(std::vector<Entry>& entries, std::vector<Cut>& cuts) {
  auto best = cuts.end();
  std::uint64_t bestScore = 0;
  for (auto it = cuts.begin(); it != cuts.end(); ++it) {
    const std::uint64_t score = it->pixels * static_cast<std::uint64_t>(it->width);
    if (it->last - it->first > 1 && score > bestScore) {
      bestScore = score;
      best = it;
    }
  }
  if (best == cuts.end()) return false;
  const Cut cut = *best;
  const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(cut.first);
  const auto end = entries.begin() + static_cast<std::ptrdiff_t>(cut.last);
  std::sort(begin, end, [axis = cut.widestAxis](const Entry& a, const Entry& b) {
    const int ca = channel(a.key, axis);
    const int cb = channel(b.key, axis);
    return ca != cb ? ca < cb : a.key < b.key;
  });
  std::uint64_t seen = 0;
  std::size_t middle = cut.first + 1;
  for (std::size_t i = cut.first; i < cut.last - 1; ++i) {
    seen += entries[i].count;
    middle = i + 1;
    if (2 * seen >= cut.pixels) break;
  }
  *best = measure(entries, cut.first, middle);
  cuts.push_back(measure(entries, middle, cut.last));
  return true;
}

Rgb6 meanColour(const std::vector<Entry>& entries, const Cut& cut) {
  std::array<std::uint64_t, 3> sums{};
  for (std::size_t i = cut.first; i < cut.last; ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      sums[static_cast<std::size_t>(axis)] +=
          static_cast<std::uint64_t>(channel(entries[i].key, axis)) * entries[i].count;
    }
  }
  const auto mean = [&](int axis) {
    return static_cast<std::uint8_t>((sums[static_cast<std::size_t>(axis)] + cut.pixels / 2) /
                                     cut.pixels);
  };
  return {mean(0), mean(1), mean(2)};
}

// Weighted so that green, to which the eye is most sensitive, counts most.
int distance(Key key, Rgb6 c) {
  const int dr = channel(key, 0) - c.r;
  const int dg = channel(key, 1) - c.g;
  const int db = channel(key, 2) - c.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

std::uint8_t nearest(Key key, std::span<const Rgb6> colours) {
  std::size_t best = 0;
  int bestDistance = distance(key, colours[0]);
  for (std::size_t i = 1; i < colours.size() && bestDistance > 0; ++i) {
    const int d = distance(key, colours[i]);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<std::uint8_t>(best);
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

// 6 bits to 8 so that the top six bits are the value again and 63 becomes 255.
std::uint8_t toEightBits(std::uint8_t v) {
  return static_cast<std::uint8_t>(v << 2 | v >> 4);
}

}  // namespace

void setInterfaceColours(Palette& palette) {
  palette[ui::kDarkEdge] = {2, 2, 6};
  palette[ui::kMessage] = {40, 58, 63};
  palette[242] = {16, 16, 20};
  palette[243] = {26, 26, 30};
  palette[ui::kDimmed] = {46, 50, 56};
  palette[245] = {34, 36, 42};
  palette[246] = {20, 22, 28};
  palette[ui::kField] = {8, 12, 32};
  palette[ui::kFrame] = {62, 44, 16};
  palette[ui::kTitle] = {63, 58, 18};
  palette[ui::kHighlight] = {44, 63, 36};
  palette[251] = {50, 50, 56};
  palette[ui::kList] = {60, 62, 63};
  palette[253] = {12, 12, 16};
  palette[254] = {40, 40, 46};
  palette[ui::kLightEdge] = {56, 58, 62};
}

Picture reduce(const Canvas& canvas) {
  std::vector<Key> keys(kPixelCount);
  std::vector<std::uint32_t> counts(kKeyCount, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Colour c = canvas.at(x, y);
      const Key key =
          keyOf(ditheredStep(c.r, x, y), ditheredStep(c.g, x, y), ditheredStep(c.b, x, y));
      keys[static_cast<std::size_t>(y * kWidth + x)] = key;
      ++counts[key];
    }
  }
  std::vector<Entry> entries;
  for (Key key = 0; key < kKeyCount; ++key) {
    if (counts[key] != 0) entries.push_back({key, counts[key]});
  }
  std::vector<Cut> cuts{measure(entries, 0, entries.size())};
  while (cuts.size() < static_cast<std::size_t>(kPictureColours) && splitOnce(entries, cuts)) {
  }

  Picture picture;
  std::vector<Rgb6> colours;
  for (const Cut& cut : cuts) colours.push_back(meanColour(entries, cut));
  std::copy(colours.begin(), colours.end(), picture.palette.begin());
  setInterfaceColours(picture.palette);

  std::vector<std::uint8_t> indexOf(kKeyCount, 0);
  for (const Entry& entry : entries) indexOf[entry.key] = nearest(entry.key, colours);
  for (std::size_t i = 0; i < kPixelCount; ++i) picture.pixels[i] = indexOf[keys[i]];
  return picture;
}

std::vector<std::uint8_t> encodeBmp(const Picture& picture) {
  constexpr std::uint32_t kPixelOffset = 14 + 40 + 256 * 4;
  constexpr auto kImageBytes = static_cast<std::uint32_t>(kPixelCount);
  std::vector<std::uint8_t> out;
  out.reserve(kPixelOffset + kImageBytes);
  out.push_back('B');
  out.push_back('M');
  put32(out, kPixelOffset + kImageBytes);
  put32(out, 0);  // reserved
  put32(out, kPixelOffset);
  put32(out, 40);
  put32(out, kWidth);
  put32(out, kHeight);  // positive: the bottom row comes first
  put16(out, 1);        // planes
  put16(out, 8);        // bits per pixel
  put32(out, 0);        // no compression
  put32(out, kImageBytes);
  put32(out, 2'835);  // 72 dots per inch, as pixels per metre
  put32(out, 2'835);
  put32(out, 256);  // colours used
  put32(out, 0);    // all of them important
  for (const Rgb6& c : picture.palette) {
    out.push_back(toEightBits(c.b));
    out.push_back(toEightBits(c.g));
    out.push_back(toEightBits(c.r));
    out.push_back(0);
  }
  for (int y = kHeight - 1; y >= 0; --y) {
    const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * kWidth);
    out.insert(out.end(), row, row + kWidth);
  }
  return out;
}

std::vector<PictureSpec> backgroundPictures() {
  return {
      {"wasser.bmp", "under water: light from above, weed, fish and bubbles", paintWater},
      {"kaktus.bmp", "a saguaro in the desert under the evening sky", paintCactus},
      {"knopf.bmp", "buttons on cloth", paintButtons},
      {"tobel.bmp", "a wooded ravine with a stream", paintRavine},
      {"vogel.bmp", "a bird gliding over hills at sunset", paintBird},
  };
}

}  // namespace wtp1::picgen

// Reducing a painted canvas to the picture's own 240 colours: the canvas on the DAC's 6-bit
// steps with ordered dithering (so gradients do not band), then median cut over the colours that
// occur, each pixel mapped to the nearest colour found.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "picgen/picture.hpp"

namespace wtp1::picgen {

namespace {

// A 6-bit colour packed as r << 12 | g << 6 | b.
using Key = std::uint32_t;
// Three 6-bit components make 18 bits, small enough for tables indexed directly by key.
constexpr Key kKeyCount = 1u << 18;

constexpr Key keyOf(int r, int g, int b) {
  return static_cast<Key>(r << 12 | g << 6 | b);
}
constexpr int channel(Key key, std::size_t axis) {
  return static_cast<int>(key >> (12 - 6 * axis)) & 63;
}

struct Entry {
  Key key;
  std::uint32_t count;
};

// A run of entries that one palette colour stands for.
struct Cut {
  // Indices into the shared entry list. The cuts together cover that list without overlapping.
  std::size_t first;
  std::size_t last;  // one past
  std::uint64_t pixels;
  std::size_t widestAxis;
  int width;
};

constexpr std::array<std::array<int, 4>, 4> kBayer = {
    {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// The threshold lies between 1/32 and 31/32 and depends on the position in a 4x4 tile. A value of
// 0.5 gives 31.5, which becomes 31 at eight positions of the tile and 32 at the other eight. A
// value already on a step stays there everywhere.
int ditheredStep(double value, int x, int y) {
  const double threshold =
      (kBayer[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] + 0.5) / 16;
  return std::clamp(static_cast<int>(std::floor(clamp01(value) * 63 + threshold)), 0, 63);
}

// Counts the pixels of the range and finds the component that spreads furthest; on a tie the
// earlier of red, green and blue wins. A width of 0 means that a single colour is left.
Cut measure(const std::vector<Entry>& entries, std::size_t first, std::size_t last) {
  Cut cut{first, last, 0, 0, 0};
  std::array<int, 3> low{63, 63, 63};
  std::array<int, 3> high{0, 0, 0};
  for (std::size_t i = first; i < last; ++i) {
    cut.pixels += entries[i].count;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], channel(entries[i].key, axis));
      high[axis] = std::max(high[axis], channel(entries[i].key, axis));
    }
  }
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const int width = high[axis] - low[axis];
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
  // Reached when each cut is down to one colour, which ends the loop in reduce early.
  if (best == cuts.end()) return false;
  // A copy, because the element is overwritten below while its old bounds are still needed.
  const Cut cut = *best;
  const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(cut.first);
  const auto end = entries.begin() + static_cast<std::ptrdiff_t>(cut.last);
  // Sorting stays within this cut's range, so the bounds of the other cuts remain valid. Comparing
  // the whole key on a tie makes the order, and so the palette, repeatable.
  std::sort(begin, end, [axis = cut.widestAxis](const Entry& a, const Entry& b) {
    const int ca = channel(a.key, axis);
    const int cb = channel(b.key, axis);
    return ca != cb ? ca < cb : a.key < b.key;
  });
  std::uint64_t seen = 0;
  std::size_t middle = cut.first + 1;
  // Stopping before the last entry leaves at least one colour on each side. Counts of 5, 1, 1
  // split after the first, as 2 * 5 >= 7; counts of 1, 1, 5 never reach half and split before the
  // last.
  for (std::size_t i = cut.first; i < cut.last - 1; ++i) {
    seen += entries[i].count;
    middle = i + 1;
    if (2 * seen >= cut.pixels) break;
  }
  *best = measure(entries, cut.first, middle);
  cuts.push_back(measure(entries, middle, cut.last));
  return true;
}

// Colours weigh in by how many pixels have them, and half the divisor is added to round. The
// divisor is not zero as long as the cut holds an entry, since each entry was counted at least
// once.
Rgb6 meanColour(const std::vector<Entry>& entries, const Cut& cut) {
  std::array<std::uint64_t, 3> sums{};
  for (std::size_t i = cut.first; i < cut.last; ++i) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      sums[axis] += static_cast<std::uint64_t>(channel(entries[i].key, axis)) * entries[i].count;
    }
  }
  const auto mean = [&](std::size_t axis) {
    return static_cast<std::uint8_t>((sums[axis] + cut.pixels / 2) / cut.pixels);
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

// Needs at least one colour. The search stops at an exact match, and equal distances keep the
// lower index.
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

}  // namespace

// Histogram first, then cuts, palette and pixels. The dithered keys are kept per pixel because the
// final mapping looks them up again.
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
  // A canvas with 240 dithered colours or fewer ends with one cut per colour, and each mean is
  // then that colour exactly.
  while (cuts.size() < static_cast<std::size_t>(kPictureColours) && splitOnce(entries, cuts)) {
  }

  Picture picture;
  std::vector<Rgb6> colours;
  for (const Cut& cut : cuts) colours.push_back(meanColour(entries, cut));
  std::copy(colours.begin(), colours.end(), picture.palette.begin());
  // Touches only entries from 240 up, so the picture's own colours copied just before survive.
  setInterfaceColours(picture.palette);

  std::vector<std::uint8_t> indexOf(kKeyCount, 0);
  // The search runs once per distinct colour instead of once per pixel. It is given the picture's
  // colours, not the full palette, so no pixel can land on an interface entry even if that would
  // match better.
  for (const Entry& entry : entries) indexOf[entry.key] = nearest(entry.key, colours);
  for (std::size_t i = 0; i < kPixelCount; ++i) picture.pixels[i] = indexOf[keys[i]];
  return picture;
}

}  // namespace wtp1::picgen

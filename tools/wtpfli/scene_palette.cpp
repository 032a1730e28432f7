#include "wtpfli/scene_palette.hpp"

#include <libimagequant.h>

#include <stdexcept>

#include "wtpfli/indexed_png.hpp"

namespace wtp1::fli {
namespace {

// Posterised to 6 bits a channel: the quantiser then places its colours where the VGA can.
constexpr int kVgaBitsDropped = 2;
// libimagequant's trade of time for quality, 1 (slow) to 10; 4 is its own default.
constexpr int kSpeed = 4;

// The colour counts take every fourth pixel of every fourth row: a video's neighbouring pixels
// are alike, and the quantiser's time grows with the pixels it counts (a 4-second zoom: the
// same PSNR within 0.1 dB as with every pixel, in a third of the time).
constexpr int kSampleStep = 4;

struct RowSource {
  std::span<const std::uint8_t> rgb;
};

void readRow(liq_color rowOut[], int row, int width, void* user) {
  const auto& source = *static_cast<const RowSource*>(user);
  const auto start = static_cast<std::size_t>(row * kSampleStep) * kWidth * 3;
  for (int x = 0; x < width; ++x) {
    const std::size_t at = start + static_cast<std::size_t>(x * kSampleStep) * 3;
    rowOut[x] = liq_color{source.rgb[at], source.rgb[at + 1], source.rgb[at + 2], 255};
  }
}

struct ImageFree {
  void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct ResultFree {
  void operator()(liq_result* result) const { liq_result_destroy(result); }
};

}  // namespace

void ScenePalette::AttrFree::operator()(liq_attr* attr) const {
  liq_attr_destroy(attr);
}

void ScenePalette::HistogramFree::operator()(liq_histogram* histogram) const {
  liq_histogram_destroy(histogram);
}

ScenePalette::ScenePalette(int colours) : attr_(liq_attr_create()) {
  if (!attr_) throw std::bad_alloc();
  if (liq_set_max_colors(attr_.get(), colours) != LIQ_OK ||
      liq_set_min_posterization(attr_.get(), kVgaBitsDropped) != LIQ_OK ||
      liq_set_speed(attr_.get(), kSpeed) != LIQ_OK) {
    throw std::invalid_argument("a palette size outside 2..256");
  }
  histogram_.reset(liq_histogram_create(attr_.get()));
  if (!histogram_) throw std::bad_alloc();
}

ScenePalette::~ScenePalette() = default;

void ScenePalette::add(std::span<const std::uint8_t> rgb) {
  if (rgb.size() != kPixelCount * 3) throw std::invalid_argument("a picture that is not 320x200");
  RowSource source{rgb};
  const std::unique_ptr<liq_image, ImageFree> image(liq_image_create_custom(
      attr_.get(), readRow, &source, kWidth / kSampleStep, kHeight / kSampleStep, 0));
  if (!image || liq_histogram_add_image(histogram_.get(), attr_.get(), image.get()) != LIQ_OK) {
    throw std::runtime_error("the quantiser refused a picture");
  }
  empty_ = false;
}

std::vector<Rgb> ScenePalette::take() {
  std::vector<Rgb> colours;
  if (!empty_) {
    liq_result* made = nullptr;
    if (liq_histogram_quantize(histogram_.get(), attr_.get(), &made) != LIQ_OK) {
      throw std::runtime_error("the quantiser found no palette");
    }
    const std::unique_ptr<liq_result, ResultFree> result(made);
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count; ++i) {
      const liq_color& c = palette->entries[i];
      colours.push_back({sixBitFromEight(c.r), sixBitFromEight(c.g), sixBitFromEight(c.b)});
    }
  }
  histogram_.reset(liq_histogram_create(attr_.get()));
  if (!histogram_) throw std::bad_alloc();
  empty_ = true;
  return colours;
}

}  // namespace wtp1::fli

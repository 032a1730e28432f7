#include "wtpfli_web/web_import.hpp"

#include <algorithm>
#include <stdexcept>

namespace wtp1::fli {
namespace {

FitPlan checkedPlan(const WebImportSettings& settings) {
  if (settings.width > WebImport::kMaxSide || settings.height > WebImport::kMaxSide) {
    throw std::invalid_argument("pictures larger than 8192 pixels on a side");
  }
  // The browser has turned the picture as the file asks already.
  return planFit({settings.width, settings.height, 1, 1, 0}, settings.fit);
}

}  // namespace

// The scene's pictures wait in the module's memory file system: it has no other.
WebImport::WebImport(const WebImportSettings& settings)
    : plan_(checkedPlan(settings)),
      maxTicks_(ticksIn(settings.seconds)),
      schedule_(0, maxTicks_),
      pacer_(schedule_),
      stream_([this](std::span<const std::uint8_t> bytes) {
        file_.insert(file_.end(), bytes.begin(), bytes.end());
      }),
      encoder_(RemapSettings{}, {"/tmp"}, stream_),
      held_(kPixelCount * 3, 0) {}

bool WebImport::add(std::span<const std::uint8_t> rgba, double time, double duration) {
  if (finished_ || schedule_.complete()) return false;
  const auto pixels = static_cast<std::size_t>(plan_.scaledWidth) * plan_.scaledHeight;
  if (rgba.size() != pixels * 4) throw std::invalid_argument("a picture of another size");
  const int ticks = pacer_.arrive(time, duration);
  if (ticks > 0) encoder_.add(held_, ticks);
  hold(rgba);
  return !schedule_.complete();
}

void WebImport::hold(std::span<const std::uint8_t> rgba) {
  scaledRgb_.resize(rgba.size() / 4 * 3);
  for (std::size_t from = 0, to = 0; from < rgba.size(); from += 4, to += 3) {
    std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(from), 3,
                scaledRgb_.begin() + static_cast<std::ptrdiff_t>(to));
  }
  placeTurned(scaledRgb_, plan_.scaledWidth, plan_.scaledHeight, 0, held_, plan_.destX,
              plan_.destY);
}

const std::vector<std::uint8_t>& WebImport::finish() {
  if (finished_) return file_;
  finished_ = true;
  const int ticks = pacer_.finish();
  if (ticks > 0) encoder_.add(held_, ticks);
  encoder_.finish();
  if (stream_.frameCount() == 0) throw std::runtime_error("no video frames");
  const std::vector<std::uint8_t> header = stream_.finish();
  std::copy(header.begin(), header.end(), file_.begin());
  return file_;
}

}  // namespace wtp1::fli

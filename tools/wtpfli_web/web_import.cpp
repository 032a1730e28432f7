/*
 * Turns timed pictures into an FLI file in memory, running one picture behind: an arriving picture
 * first settles how many ticks the held one gets, the held one goes to the encoder, and then the
 * new one is scaled and takes its place. finish() flushes the last held picture. The encoder's
 * output comes back through written() into chunks, which finish() joins into one buffer.
 */
#include "wtpfli_web/web_import.hpp"

#include <algorithm>
#include <stdexcept>

namespace wtp1::fli {
namespace {

// Called from the initializer list for the first member, so an oversized picture throws before the
// rest is built.
FitPlan checkedPlan(const WebImportSettings& settings) {
  if (settings.width > WebImport::kMaxSide || settings.height > WebImport::kMaxSide) {
    throw std::invalid_argument("pictures larger than 8192 pixels on a side");
  }
  return planFit({settings.width, settings.height, 1, 1, settings.clockwise}, settings.fit);
}

}  // namespace

// The scene's pictures wait in the module's memory, coded: it has no disk.
WebImport::WebImport(const WebImportSettings& settings)
    : plan_(checkedPlan(settings)),
      maxTicks_(ticksIn(settings.seconds)),
      schedule_(0, maxTicks_),
      pacer_(schedule_),
      stream_([this](std::span<const std::uint8_t> bytes) { written(bytes); }),
      encoder_(RemapSettings{}, pictureStore(), stream_),
      held_(kPixelCount * 3, 0) {}

// Runs while encoder_ is being built. The encoder owns the store; pictures_ only watches it, and
// must stay declared before encoder_, or its null default would overwrite the pointer set here.
std::unique_ptr<PictureStore> WebImport::pictureStore() {
  auto store = std::make_unique<CompactPictures>(kWidth, kHeight);
  pictures_ = store.get();
  return store;
}

void WebImport::written(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kChunk = 1 << 20;
  while (!bytes.empty()) {
    // A chunk is filled to its reserved size and no further, so it doesn't reallocate: 2.5 MiB
    // becomes chunks of 1, 1 and 0.5.
    if (chunks_.empty() || chunks_.back().size() == kChunk) chunks_.emplace_back().reserve(kChunk);
    std::vector<std::uint8_t>& chunk = chunks_.back();
    const std::size_t taken = std::min(bytes.size(), kChunk - chunk.size());
    chunk.insert(chunk.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    bytes = bytes.subspan(taken);
  }
}

bool WebImport::taken(double time, double duration) {
  if (finished_ || schedule_.complete()) return false;
  const int ticks = pacer_.arrive(time, duration);
  // The ticks belong to the picture before this one, so held_ must not be replaced yet. With 0
  // ticks the held picture is dropped unencoded.
  if (ticks > 0) encoder_.add(held_, ticks);
  return true;
}

PlaneScaler& WebImport::scalerFor(std::optional<PlaneScaler>& scaler, int width, int height,
                                  int toWidth) {
  // The target width is not compared, so each scaler must be asked for with the same toWidth every
  // time.
  if (!scaler || !scaler->scales(width, height)) {
    scaler.emplace(width, height, toWidth, plan_.scaledHeight);
  }
  return *scaler;
}

bool WebImport::addRgba(std::span<const std::uint8_t> rgba, int width, int height, double time,
                        double duration) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    throw std::invalid_argument("a picture of another size");
  }
  // Comes after the size check because it moves the pacer on and may encode.
  if (!taken(time, duration)) return false;
  PlaneScaler& scaler = scalerFor(lumaScaler_, width, height, plan_.scaledWidth);
  for (std::size_t c = 0; c < 3; ++c) {
    // Starting at byte c with a step of 4 picks out one channel; alpha is not read.
    scaler.scale({rgba.data() + c, width, height, width * 4, 4}, planes_[c]);
  }
  scaledRgb_.resize(planes_[0].size() * 3);
  for (std::size_t i = 0; i < planes_[0].size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) scaledRgb_[i * 3 + c] = planes_[c][i];
  }
  place();
  return !schedule_.complete();
}

bool WebImport::addYuv(const YuvPicture& picture, double time, double duration) {
  if (picture.blue.width != picture.red.width || picture.blue.height != picture.red.height) {
    throw std::invalid_argument("colour planes of other sizes");
  }
  if (!taken(time, duration)) return false;
  // Must round as yuvToRgb does, or it rejects the planes.
  const int chromaWidth = (plan_.scaledWidth + 1) / 2;
  scalerFor(lumaScaler_, picture.luma.width, picture.luma.height, plan_.scaledWidth)
      .scale(picture.luma, planes_[0]);
  // Colour goes straight to the full scaled height: 320x240 colour for a 320x200 result becomes
  // 160x200.
  PlaneScaler& chroma =
      scalerFor(chromaScaler_, picture.blue.width, picture.blue.height, chromaWidth);
  chroma.scale(picture.blue, planes_[1]);
  chroma.scale(picture.red, planes_[2]);
  yuvToRgb(planes_[0], planes_[1], planes_[2], plan_.scaledWidth, plan_.scaledHeight,
           picture.matrix, scaledRgb_);
  place();
  return !schedule_.complete();
}

void WebImport::place() {
  placeTurned(scaledRgb_, plan_.scaledWidth, plan_.scaledHeight, plan_.clockwise, held_,
              plan_.destX, plan_.destY);
}

const std::vector<std::uint8_t>& WebImport::finish() {
  if (finished_) return file_;
  finished_ = true;
  // No later picture will push the last one out, so its ticks are collected here.
  const int ticks = pacer_.finish();
  if (ticks > 0) encoder_.add(held_, ticks);
  // Before stream_.finish(), since the encoder may still write pictures it held back.
  encoder_.finish();
  if (stream_.frameCount() == 0) throw std::runtime_error("no video frames");
  const std::vector<std::uint8_t> header = stream_.finish();
  // One copy of the exact size at the end: a vector grown byte by byte would hold up to twice
  // the file, and the old and the new buffer at once while it grows.
  std::size_t size = 0;
  for (const auto& chunk : chunks_) size += chunk.size();
  file_.reserve(size);
  for (auto& chunk : chunks_) {
    file_.insert(file_.end(), chunk.begin(), chunk.end());
    // Swapping frees the memory at once; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(chunk);
  }
  chunks_.clear();
  if (file_.size() < header.size()) throw std::runtime_error("no video frames");
  // Overwrites the first bytes of the file, so its length stays the same.
  std::copy(header.begin(), header.end(), file_.begin());
  return file_;
}

}  // namespace wtp1::fli

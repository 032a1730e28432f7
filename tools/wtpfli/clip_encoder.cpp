#include "wtpfli/clip_encoder.hpp"

namespace wtp1::fli {

ClipEncoder::ClipEncoder(const RemapSettings& remap,
                         const std::vector<std::filesystem::path>& spillFolders, FliStream& out)
    : ClipEncoder(remap, std::make_unique<SpillFile>(kPixelCount * 3, spillFolders), out) {}

ClipEncoder::ClipEncoder(const RemapSettings& remap, std::unique_ptr<PictureStore> pictures,
                         FliStream& out)
    : remap_(remap),
      out_(out),
      palette_(static_cast<int>(kPictureColours)),
      pictures_(std::move(pictures)) {}

void ClipEncoder::add(std::span<const std::uint8_t> rgb, int ticks) {
  const CoarseHistogram histogram = CoarseHistogram::of(rgb);
  if (cuts_.startsScene(histogram)) {
    flushScene();
    ++scenes_;
  }
  // Every other picture is enough for the scene's colours, at half the quantiser's time.
  if (pictures_->size() % 2 == 0) palette_.add(rgb);
  mean_.blend(histogram, static_cast<int>(pictures_->size()));
  pictures_->append(rgb);
  ticks_.push_back(ticks);
}

void ClipEncoder::finish() {
  flushScene();
}

// The pictures wait in the store: a long scene of them would take hundreds of megabytes.
void ClipEncoder::flushScene() {
  if (ticks_.empty()) return;
  std::uint8_t markIndex = 0;
  IndexedFrame frame;
  frame.palette = arrangePalette(palette_.take(), chooseMarkColour(mean_), markIndex);
  StableRemapper remapper(frame.palette, markIndex, remap_);
  std::vector<std::uint8_t> rgb(kPixelCount * 3);
  for (std::size_t i = 0; i < ticks_.size(); ++i) {
    pictures_->read(i, rgb);
    frame.pixels = remapper.remap(rgb);
    out_.add(frame, ticks_[i]);
  }
  pictures_->clear();
  ticks_.clear();
  mean_ = {};
}

}  // namespace wtp1::fli

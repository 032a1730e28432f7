#pragma once
// One video imported on the page: the pictures the browser decoded and scaled, at their times,
// through the same fitting, ticks, scenes, palettes and writer as wtpfli import, into an FLI
// file held in memory.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fli/fli_writer.hpp"
#include "wtpfli/clip_encoder.hpp"
#include "wtpfli/compact_pictures.hpp"
#include "wtpfli/import_geometry.hpp"
#include "wtpfli/import_timing.hpp"
#include "wtpfli_web/picture_scaler.hpp"

namespace wtp1::fli {

struct WebImportSettings {
  int width = 0;  // the picture as the browser hands it over, coded pixels
  int height = 0;
  Fit fit = Fit::crop;
  double seconds = 60;  // the longest span kept, from the start
  int clockwise = 0;    // how far the file asks for it to be turned: 0, 90, 180 or 270
};

class WebImport {
 public:
  // Throws std::invalid_argument for a picture of no size or one above kMaxSide on a side, or
  // a turn that is not a right angle.
  explicit WebImport(const WebImportSettings& settings);
  WebImport(const WebImport&) = delete;
  WebImport& operator=(const WebImport&) = delete;

  // Larger pictures are refused as wtpfli refuses them.
  static constexpr int kMaxSide = 8192;

  // The part plan().crop... of each picture is kept, scaled to scaledWidth x scaledHeight.
  const FitPlan& plan() const { return plan_; }

  // That part of one picture, as `width` x `height` RGBA pixels (the browser may have shrunk
  // it some way already), on screen from `time` for `duration` seconds. False once the clip
  // has all its ticks: later pictures are not needed.
  bool addRgba(std::span<const std::uint8_t> rgba, int width, int height, double time,
               double duration);
  // The same part as the coding's planes: brightness, and colour at half the width and
  // height (I420 or NV12 as `blue` and `red` say).
  struct YuvPicture {
    PlaneView luma, blue, red;
    YuvMatrix matrix = YuvMatrix::bt601;
  };
  bool addYuv(const YuvPicture& picture, double time, double duration);

  // The whole file, the same on every call; no pictures are taken after it. Throws
  // std::runtime_error when no picture fell on a tick.
  const std::vector<std::uint8_t>& finish();

  int ticksDone() const { return schedule_.handedOut(); }
  // The most that a scene's pictures took while they waited for its palette.
  std::size_t mostPictureBytes() const { return pictures_->mostBytesHeld(); }
  int ticksWanted() const { return maxTicks_; }

 private:
  std::unique_ptr<PictureStore> pictureStore();
  void written(std::span<const std::uint8_t> bytes);
  bool taken(double time, double duration);
  PlaneScaler& scalerFor(std::optional<PlaneScaler>& scaler, int width, int height, int toWidth);
  void place();

  FitPlan plan_;
  int maxTicks_;
  TickSchedule schedule_;
  TickPacer pacer_;
  std::vector<std::vector<std::uint8_t>> chunks_;  // the file as it is written
  std::vector<std::uint8_t> file_;                 // then whole
  FliStream stream_;
  CompactPictures* pictures_ = nullptr;  // the encoder's
  ClipEncoder encoder_;
  std::optional<PlaneScaler> lumaScaler_;
  std::optional<PlaneScaler> chromaScaler_;
  std::vector<std::uint8_t> planes_[3];
  std::vector<std::uint8_t> scaledRgb_;
  std::vector<std::uint8_t> held_;  // the 320x200 RGB screen of the picture held
  bool finished_ = false;
};

}  // namespace wtp1::fli

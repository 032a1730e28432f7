#pragma once
// Video files through Debian's ffmpeg libraries: the best video stream of whatever libavformat
// reads, decoded frame by frame in presentation order, and each picture fitted to the game's
// 320x200 screen as RGB.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "wtpfli/av_handles.hpp"
#include "wtpfli/import_geometry.hpp"

namespace wtp1::fli {

struct DecodedPicture {
  AVFrame* frame = nullptr;  // owned by the reader, valid until its next call
  double time = 0;           // seconds from the start of the stream
  double duration = 0;       // seconds it is meant to stay on screen
};

class VideoReader {
 public:
  // Pictures larger than this on a side are refused (8K video is 7680x4320): a 15000x15000
  // still would take most of a gigabyte.
  static constexpr int kMaxSide = 8192;

  // Throws std::runtime_error with one line naming the file: no regular file, unreadable, no
  // video stream, pictures too large, no decoder for it.
  explicit VideoReader(const std::filesystem::path& file);

  // Seconds of the stream (or the file), 0 when the file does not say.
  double duration() const;
  // Whether the file has a sound track too (which an FLI cannot hold).
  bool hasSound() const;
  // Whether reading stopped at damaged or missing data rather than at the file's end.
  bool endedEarly() const { return endedEarly_; }
  // The turn the stream asks for on display, clockwise: 0, 90, 180 or 270.
  int clockwise() const { return clockwise_; }
  // Goes to the last key frame before `seconds`; the frames before it still come, for the
  // picture on screen at that moment.
  void seek(double seconds);
  // The next picture, or none at the end of the stream.
  std::optional<DecodedPicture> next();
  // Tells which spans of time (from, to) in seconds are shown at all; frames of other spans
  // may then not come out of the decoder.
  void onlyShown(std::function<bool(double, double)> shownBetween) {
    shownBetween_ = std::move(shownBetween);
  }

 private:
  void openInput(const std::filesystem::path& file);
  static void refuseLargePictures(const std::filesystem::path& file, int width, int height);
  void checkPictureSize(const std::filesystem::path& file) const;
  [[noreturn]] void refuseUnsizedPicture() const;
  bool receive();
  void send(const AVPacket& packet);
  double secondsOf(std::int64_t stamp) const;

  std::filesystem::path file_;
  av::Input input_;
  av::Codec codec_;
  av::Packet packet_ = av::newPacket();
  av::Frame frame_ = av::newFrame();
  AVStream* stream_ = nullptr;
  int clockwise_ = 0;
  bool draining_ = false;
  bool finished_ = false;
  bool endedEarly_ = false;
  double lastTime_ = 0;
  double frameSeconds_ = 0;
  std::function<bool(double, double)> shownBetween_;
};

// Fits decoded pictures to the screen: cropped or padded for a 4:3 display, scaled with
// swscale, turned, over black where the picture is transparent.
class PictureFitter {
 public:
  PictureFitter(Fit fit, int clockwise) : fit_(fit), clockwise_(clockwise) {}
  // The 320x200 RGB screen for one picture; the frame's cropping is changed.
  void fitInto(AVFrame& frame, std::vector<std::uint8_t>& screen);
  // The largest share of a picture's area that fitting has cut off so far (0 with padding).
  double mostCut() const { return mostCut_; }

 private:
  FitPlan planFor(const AVFrame& frame) const;
  void scale(const AVFrame& frame, const FitPlan& plan, AVPixelFormat to, std::uint8_t* out,
             int stride);

  Fit fit_;
  int clockwise_;
  av::Scaler scaler_;
  int colours_ = -1;  // the colour space and range the scaler was set up for
  double mostCut_ = 0;
  std::vector<std::uint8_t> scaled_;
  std::vector<std::uint8_t> turnedRgb_;
};

// The clockwise turn of a display matrix, rounded to a right angle.
int clockwiseOfDisplayMatrix(const std::int32_t* matrix);

}  // namespace wtp1::fli

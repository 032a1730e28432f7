/*
 * Decodes the best video stream of a file with the ffmpeg libraries and fits its pictures to the
 * screen. The VideoReader constructor opens the input, checks picture sizes, opens the decoder and
 * reads the turn and frame rate. After that, next() alternates between asking the decoder for a
 * frame and feeding it a packet, and drains it once the input ends. PictureFitter crops each frame
 * in place by its plan, then scales it straight into the screen, or through two buffers when it
 * must be turned or blended over black.
 */
#include "wtpfli/video_reader.hpp"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <stdexcept>
#include <string>

#include "fli/fli_format.hpp"
#include "platform/echoed_text.hpp"

namespace wtp1::fli {

using platform::echoedPath;
namespace {

namespace fs = std::filesystem;

std::runtime_error fileError(const fs::path& file, const std::string& problem) {
  return std::runtime_error(echoedPath(file.string()) + ": " + problem);
}

double seconds(std::int64_t stamp, AVRational base) {
  return static_cast<double>(stamp) * av_q2d(base);
}

}  // namespace

int clockwiseOfDisplayMatrix(const std::int32_t* matrix) {
  if (matrix == nullptr) return 0;
  const double counterClockwise = av_display_rotation_get(matrix);
  // NaN stands for a matrix that cannot be inverted, which counts as no turn.
  if (std::isnan(counterClockwise)) return 0;
  // The library's angle is counter-clockwise, hence the minus sign. In C++ the remainder of a
  // negative number is negative, so 4 is added: 90 counter-clockwise gives quarter -1, then (-1 +
  // 4) % 4 = 3, which is 270 clockwise.
  const long quarter = std::lround(-counterClockwise / 90.0);
  return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

// The name is a file's, never a URL or a protocol of the libraries ("concat:a|b"): it goes
// through the file protocol alone, and so do the files a container may name.
void VideoReader::openInput(const fs::path& file) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* opened = nullptr;
  const std::string url = "file:" + file.string();
  const int code = avformat_open_input(&opened, url.c_str(), nullptr, &options);
  // The call leaves the options it did not use in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&options);
  // After a failed open there is no context to own, so input_ takes it only past this point.
  if (code < 0) throw fileError(file, "cannot read it as a video (" + av::errorText(code) + ")");
  input_.reset(opened);
  // The decoders the probe runs take no picture beyond the limit either.
  std::vector<AVDictionary*> perStream(input_->nb_streams, nullptr);
  // This limit is on the area, 8192 x 8192 = 67108864 pixels, so a long narrow picture can pass
  // it; refuseLargePictures compares the sides.
  for (AVDictionary*& d : perStream) {
    av_dict_set_int(&d, "max_pixels", kMaxSide * kMaxSide, 0);
  }
  const int found = avformat_find_stream_info(input_.get(), perStream.data());
  // Freed before the throw below, since the vector holds bare pointers.
  for (AVDictionary*& d : perStream) av_dict_free(&d);
  if (found < 0) throw fileError(file, "cannot read its streams (" + av::errorText(found) + ")");
}

void VideoReader::refuseLargePictures(const fs::path& file, int width, int height) {
  // A side of exactly 8192 still passes, and so does 0 where the size is not known.
  if (width <= kMaxSide && height <= kMaxSide) return;
  throw fileError(file, "its pictures are " + std::to_string(width) + "x" + std::to_string(height) +
                            ", larger than the " + std::to_string(kMaxSide) + "x" +
                            std::to_string(kMaxSide) + " an import takes");
}

// Where the container tells the size; a still picture tells it only to the decoder.
void VideoReader::checkPictureSize(const fs::path& file) const {
  // All video streams are checked before one is chosen, so an oversized one refuses the file even
  // if it would not be decoded.
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    const AVCodecParameters* p = input_->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) refuseLargePictures(file, p->width, p->height);
  }
}

VideoReader::VideoReader(const fs::path& file) : file_(file) {
  // The libraries' own messages would come between the progress bar and the one line of a
  // refusal.
  av_log_set_level(AV_LOG_QUIET);
  // A missing file passes both checks here, and openInput then reports it with the library's
  // reason.
  if (fs::is_directory(file)) throw fileError(file, "a folder, not a video file");
  // A pipe or a device would be waited on for ever.
  if (fs::exists(file) && !fs::is_regular_file(file)) {
    throw fileError(file, "no regular file (a pipe or a device)");
  }
  openInput(file);
  checkPictureSize(file);
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index == AVERROR_STREAM_NOT_FOUND) throw fileError(file, "no video stream");
  if (index < 0 || decoder == nullptr) throw fileError(file, "no decoder for its video stream");
  stream_ = input_->streams[index];
  codec_.reset(avcodec_alloc_context3(decoder));
  if (!codec_) throw std::bad_alloc();
  // The stream's own headers may tell another size than the container did, so the decoder gets the
  // limit too, before it is opened.
  codec_->max_pixels = static_cast<std::int64_t>(kMaxSide) * kMaxSide;
  if (avcodec_parameters_to_context(codec_.get(), stream_->codecpar) < 0 ||
      avcodec_open2(codec_.get(), decoder, nullptr) < 0) {
    throw fileError(file, "cannot open the decoder for its video stream");
  }
  const auto* matrix = reinterpret_cast<const std::int32_t*>(
      av_stream_get_side_data(stream_, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  clockwise_ = clockwiseOfDisplayMatrix(matrix);
  const AVRational rate = av_guess_frame_rate(input_.get(), stream_, nullptr);
  // The length of a frame is the inverse of the rate: 25/1 gives 0.04 seconds, which also serves
  // where no rate is known.
  frameSeconds_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
}

bool VideoReader::hasSound() const {
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    if (input_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return true;
  }
  return false;
}

double VideoReader::duration() const {
  // The stream counts in its own time base, the container in AV_TIME_BASE units. An unknown
  // duration is AV_NOPTS_VALUE, a negative number, so it fails both tests.
  if (stream_->duration > 0) return seconds(stream_->duration, stream_->time_base);
  if (input_->duration > 0) return static_cast<double>(input_->duration) / AV_TIME_BASE;
  return 0;
}

double VideoReader::secondsOf(std::int64_t stamp) const {
  // Stamps need not begin at 0: with a start of 9000 and a time base of 1/90000, stamp 99000 is 1
  // second.
  const std::int64_t origin = stream_->start_time == AV_NOPTS_VALUE ? 0 : stream_->start_time;
  return seconds(stamp - origin, stream_->time_base);
}

void VideoReader::seek(double to) {
  if (to <= 0) return;
  const std::int64_t origin = stream_->start_time == AV_NOPTS_VALUE ? 0 : stream_->start_time;
  // The reverse of secondsOf: with a start of 500 and a time base of 1/1000, 2.5 seconds becomes
  // stamp 3000.
  const auto stamp = origin + static_cast<std::int64_t>(to / av_q2d(stream_->time_base));
  // A failed seek is not reported. After a good one the decoder must drop the frames it still
  // holds from the old position. draining_ and finished_ are not reset, so seek belongs before the
  // end of the input.
  if (av_seek_frame(input_.get(), stream_->index, stamp, AVSEEK_FLAG_BACKWARD) >= 0) {
    avcodec_flush_buffers(codec_.get());
  }
}

bool VideoReader::receive() {
  const int code = avcodec_receive_frame(codec_.get(), frame_.get());
  if (code == AVERROR_EOF) finished_ = true;
  if (code == AVERROR(EINVAL)) refuseUnsizedPicture();
  // False covers a decoder that wants more input as well as a damaged frame; next() then feeds it
  // another packet, or stops if it is draining.
  return code >= 0;
}

void VideoReader::send(const AVPacket& packet) {
  bool shown = true;
  // A packet without a stamp or a duration has no known span and counts as shown.
  if (shownBetween_ && packet.pts != AV_NOPTS_VALUE && packet.duration > 0) {
    const double from = secondsOf(packet.pts);
    shown = shownBetween_(from, from + seconds(packet.duration, stream_->time_base));
  }
  // A frame that no other frame refers to is not decoded at all where no tick shows it.
  codec_->skip_frame = shown ? AVDISCARD_DEFAULT : AVDISCARD_NONREF;
  // Other errors are passed over here, which is how a damaged packet gets skipped.
  if (avcodec_send_packet(codec_.get(), &packet) == AVERROR(EINVAL)) refuseUnsizedPicture();
}

// A decoder that will not make room for a picture beyond the pixel limit says only EINVAL,
// and forgets the size it read; damaged data is AVERROR_INVALIDDATA.
void VideoReader::refuseUnsizedPicture() const {
  throw fileError(file_, "its pictures are larger than the " + std::to_string(kMaxSide) + "x" +
                             std::to_string(kMaxSide) + " an import takes");
}

std::optional<DecodedPicture> VideoReader::next() {
  // A frame is asked for before a packet is read, because one packet may yield several frames or
  // none.
  while (!finished_) {
    if (receive()) {
      const std::int64_t stamp = frame_->best_effort_timestamp;
      // A frame without a stamp follows the last picture by one frame length: after 2.00 comes
      // 2.04 at 25 frames a second.
      const double time = stamp == AV_NOPTS_VALUE ? lastTime_ + frameSeconds_ : secondsOf(stamp);
      const double length = frame_->pkt_duration > 0
                                ? seconds(frame_->pkt_duration, stream_->time_base)
                                : frameSeconds_;
      lastTime_ = time;
      return DecodedPicture{frame_.get(), time, length};
    }
    if (draining_) {
      finished_ = true;
    } else if (const int code = av_read_frame(input_.get(), packet_.get()); code < 0) {
      // A read error is remembered for endedEarly(), yet the frames already in the decoder are
      // still handed out.
      endedEarly_ = code != AVERROR_EOF;
      draining_ = true;
      // A null packet tells the decoder that no more will come, so it releases the frames it kept
      // back for reordering.
      avcodec_send_packet(codec_.get(), nullptr);
    } else {
      // A damaged packet is skipped, as players do; the decoder goes on with the next.
      if (packet_->stream_index == stream_->index) send(*packet_);
      // Needed for packets of other streams as well, before av_read_frame fills the same packet
      // again.
      av_packet_unref(packet_.get());
    }
  }
  return std::nullopt;
}

FitPlan PictureFitter::planFor(const AVFrame& frame) const {
  SourceShape shape;
  shape.width = frame.width;
  shape.height = frame.height;
  shape.sarNum = frame.sample_aspect_ratio.num;
  shape.sarDen = frame.sample_aspect_ratio.den;
  shape.clockwise = clockwise_;
  return planFit(shape, fit_);
}

void PictureFitter::fitInto(AVFrame& frame, std::vector<std::uint8_t>& screen) {
  const FitPlan plan = planFor(frame);
  // Worked out before the cropping, which changes the frame's width and height. Keeping 1440x1080
  // of 1920x1080 uses 0.75 of the area, so 0.25 is cut.
  const double used = static_cast<double>(plan.cropWidth) * plan.cropHeight /
                      (static_cast<double>(frame.width) * frame.height);
  mostCut_ = std::max(mostCut_, 1.0 - used);
  frame.crop_left = static_cast<std::size_t>(plan.cropLeft);
  frame.crop_top = static_cast<std::size_t>(plan.cropTop);
  // The frame's crop fields are margins, not sizes: 1920 columns with cropLeft 240 and cropWidth
  // 1440 leave 240 on the right.
  frame.crop_right = static_cast<std::size_t>(frame.width - plan.cropLeft - plan.cropWidth);
  frame.crop_bottom = static_cast<std::size_t>(frame.height - plan.cropTop - plan.cropHeight);
  // Without the flag the left margin may be rounded down to keep the data aligned, and columns the
  // plan cuts would stay.
  if (av_frame_apply_cropping(&frame, AV_FRAME_CROP_UNALIGNED) < 0) {
    throw std::runtime_error("a picture that cannot be cropped");
  }
  const auto* description = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  const bool transparent = description != nullptr && (description->flags & AV_PIX_FMT_FLAG_ALPHA);
  // Black everywhere first, as the picture may fill only part of the screen and the buffer may
  // hold an earlier one.
  screen.assign(kPixelCount * 3, 0);
  if (plan.clockwise == 0 && !transparent) {
    // Straight into its place on the screen.
    scale(frame, plan, AV_PIX_FMT_RGB24,
          screen.data() + (static_cast<std::size_t>(plan.destY) * kWidth + plan.destX) * 3,
          kWidth * 3);
    return;
  }
  const auto pixels = static_cast<std::size_t>(plan.scaledWidth) * plan.scaledHeight;
  scaled_.resize(pixels * 4);
  scale(frame, plan, AV_PIX_FMT_RGBA, scaled_.data(), plan.scaledWidth * 4);
  // Transparent parts (GIF, APNG) over black.
  turnedRgb_.resize(pixels * 3);
  for (std::size_t p = 0; p < pixels; ++p) {
    const unsigned alpha = scaled_[p * 4 + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      // Adding 127 rounds to the nearest value: 100 at alpha 130 gives 13127 / 255 = 51, where
      // plain division would give 50. Alpha 255 leaves a colour unchanged.
      turnedRgb_[p * 3 + c] = static_cast<std::uint8_t>((scaled_[p * 4 + c] * alpha + 127) / 255);
    }
  }
  placeTurned(turnedRgb_, plan.scaledWidth, plan.scaledHeight, plan.clockwise, screen, plan.destX,
              plan.destY);
}

void PictureFitter::scale(const AVFrame& frame, const FitPlan& plan, AVPixelFormat to,
                          std::uint8_t* out, int stride) {
  SwsContext* const before = scaler_.get();
  // The library returns the same context while sizes and formats stay the same, and otherwise
  // frees it and makes another. Ownership is released to it first, or the old context would be
  // freed twice.
  scaler_.reset(sws_getCachedContext(
      scaler_.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
      plan.scaledWidth, plan.scaledHeight, to, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler_) throw std::runtime_error("a picture format that cannot be scaled");
  // Colour space and range share one number, and its lowest bit is read back below as the range
  // flag. BT.709, numbered 1, at full range gives 1 * 2 + 1 = 3; the initial -1 forces the first
  // setup.
  const int colours = frame.colorspace * 2 + (frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0);
  if (scaler_.get() != before || colours != colours_) {
    colours_ = colours;
    // The output is full-range RGB. Brightness stays at 0, and 1 << 16 is 1.0 in 16.16 fixed point
    // for contrast and saturation.
    sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(frame.colorspace), colours & 1,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  }
  std::uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
  const int strides[4] = {stride, 0, 0, 0};
  sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
}

}  // namespace wtp1::fli

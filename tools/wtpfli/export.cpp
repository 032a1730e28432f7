/*
 * Turns an animation into a video file one frame at a time. runExport checks its words, opens a
 * pending file and hands decodeWithPlayer a callback that passes each indexed frame to
 * VideoWriter. The writer converts the frame to the encoder's pixel format, drains the packets
 * that come out and gives them to the muxer. The order is fixed: add for each frame, finish once
 * to flush and close, then commit. A failure while decoding or encoding is an exception, which
 * skips the commit.
 */
#include "wtpfli/export.hpp"

extern "C" {
#include <libavutil/opt.h>
}

#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/echoed_text.hpp"
#include "wtpfli/av_handles.hpp"
#include "wtpfli/decode.hpp"
#include "wtpfli/indexed_png.hpp"
#include "wtpfli/pending_file.hpp"

namespace wtp1::fli {

using platform::echoedPath;
namespace {

namespace fs = std::filesystem;

// Frames a second, as a fraction.
struct FrameRate {
  // VideoWriter also uses the fraction upside down, den over num, as the length of one frame:
  // 65,536 / 1,193,182 is about 0.0549 s.
  int num;
  int den;
};

// The PC timer's rate, 1,193,182 / 65,536 ticks a second.
constexpr FrameRate kTickRate = {1'193'182, 65'536};

struct Container {
  const char* muxer;
  std::vector<const char*> encoders;  // the first the libraries have
  AVPixelFormat format;
};

// The extension alone decides, compared exactly, so lower case is required. Throws for anything
// else.
Container containerFor(const fs::path& target) {
  const std::string ext = target.extension().string();
  if (ext == ".gif") return {"gif", {"gif"}, AV_PIX_FMT_PAL8};
  if (ext == ".mp4") return {"mp4", {"libx264", "mpeg4"}, AV_PIX_FMT_YUV420P};
  if (ext == ".webm") return {"webm", {"libvpx-vp9", "libvpx"}, AV_PIX_FMT_YUV420P};
  if (ext == ".png") return {"apng", {"apng"}, AV_PIX_FMT_RGB24};
  throw std::runtime_error(echoedPath(target.string()) +
                           ": export writes .gif, .mp4, .webm or .png");
}

// Takes the names in order of preference: an .mp4 gets mpeg4 only where libx264 is not built in.
// The error names the preferred one.
const AVCodec* firstEncoder(const Container& container) {
  for (const char* name : container.encoders) {
    if (const AVCodec* codec = avcodec_find_encoder_by_name(name)) return codec;
  }
  throw std::runtime_error(std::string("no ") + container.encoders.front() + " encoder");
}

// The encoder, the muxer and its stream, writing into an open file.
class VideoWriter {
 public:
  // `target` only picks the container and names the file in errors; the bytes go to `file`. The
  // steps depend on each other: options before avcodec_open2, the stream's parameters copied from
  // the opened encoder, and the header last, since it describes the stream.
  VideoWriter(const fs::path& target, const fs::path& file, FrameRate rate) {
    const Container container = containerFor(target);
    format_ = container.format;
    AVFormatContext* made = nullptr;
    if (avformat_alloc_output_context2(&made, nullptr, container.muxer, nullptr) < 0) {
      throw std::runtime_error(std::string("no ") + container.muxer + " writer");
    }
    output_.reset(made);
    const AVCodec* codec = firstEncoder(container);
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_) throw std::bad_alloc();
    codec_->width = kExportWidth;
    codec_->height = kExportHeight;
    codec_->pix_fmt = format_;
    // One unit of time is one frame, so a frame's pts is simply its number.
    codec_->time_base = AVRational{rate.den, rate.num};
    codec_->framerate = AVRational{rate.num, rate.den};
    codec_->sample_aspect_ratio = AVRational{1, 1};
    codec_->thread_count = 1;
    // Containers such as MP4 keep the codec's headers once, in the file's own header, and the
    // encoder must know this before it is opened.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (format_ == AV_PIX_FMT_YUV420P) {
      // The results are ignored on purpose of sharing: an encoder without an option of that name
      // just reports it as not found, so one list serves every YUV encoder above.
      av_opt_set(codec_->priv_data, "crf", "18", 0);
      // VP9 at its default effort takes seconds a second of picture.
      av_opt_set(codec_->priv_data, "deadline", "good", 0);
      av_opt_set(codec_->priv_data, "cpu-used", "5", 0);
      // With no bit rate set, libvpx-vp9 takes crf as a constant quality instead of a quality
      // limit under a target rate.
      codec_->bit_rate = 0;
      codec_->qmin = 2;
      codec_->qmax = 31;
    }
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0) {
      throw std::runtime_error(std::string("the ") + codec->name + " encoder refuses the picture");
    }
    stream_ = avformat_new_stream(output_.get(), nullptr);
    if (stream_ == nullptr) throw std::bad_alloc();
    stream_->time_base = codec_->time_base;
    avcodec_parameters_from_context(stream_->codecpar, codec_.get());
    if (avio_open(&output_->pb, file.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(output_.get(), nullptr) < 0) {
      throw std::runtime_error(echoedPath(target.string()) + ": cannot write");
    }
  }

  // `number` is the pts in frames and must rise from call to call. Each call takes a new buffer
  // because the encoder may hold on to earlier ones while it looks ahead.
  void add(const IndexedFrame& picture, std::int64_t number) {
    const av::Frame frame = av::newFrame();
    frame->format = format_;
    frame->width = kExportWidth;
    frame->height = kExportHeight;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
    fill(*frame, picture);
    frame->pts = number;
    send(frame.get());
  }

  void finish() {
    // A null frame tells the encoder that no more will come, so it releases the packets it held
    // back. They must be in the file before the trailer, which closes the container's books.
    send(nullptr);
    if (av_write_trailer(output_.get()) < 0) throw std::runtime_error("cannot finish the file");
    avio_closep(&output_->pb);
  }

 private:
  void fill(AVFrame& frame, const IndexedFrame& picture) {
    if (format_ == AV_PIX_FMT_PAL8) {
      fillIndexed(frame, picture);
      return;
    }
    rgb_.resize(static_cast<std::size_t>(kExportWidth) * kExportHeight * 3);
    for (int y = 0; y < kExportHeight; ++y) {
      // Six export rows come from five picture rows: rows 0 to 6 show 0, 0, 1, 2, 3, 4, 5.
      const auto row = static_cast<std::size_t>(pictureRowOf(y)) * kWidth;
      for (int x = 0; x < kExportWidth; ++x) {
        const Rgb& c = picture.palette[picture.pixels[row + static_cast<std::size_t>(x)]];
        for (std::size_t k = 0; k < 3; ++k) {
          rgb_[(static_cast<std::size_t>(y) * kExportWidth + x) * 3 + k] = eightBitFromSix(c[k]);
        }
      }
    }
    // sws_getCachedContext either reuses the old context or frees it and makes another. Ownership
    // is released to it first, or reset would free the same context a second time.
    scaler_.reset(sws_getCachedContext(scaler_.release(), kExportWidth, kExportHeight,
                                       AV_PIX_FMT_RGB24, kExportWidth, kExportHeight, format_,
                                       SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler_) throw std::runtime_error("no colour conversion for the encoder");
    const std::uint8_t* planes[1] = {rgb_.data()};
    const int strides[1] = {kExportWidth * 3};
    sws_scale(scaler_.get(), planes, strides, 0, kExportHeight, frame.data, frame.linesize);
  }

  static void fillIndexed(AVFrame& frame, const IndexedFrame& picture) {
    // If entries 3 and 7 share a colour, pixels of 7 are written as 3. The palette below is still
    // copied whole, so the indices stay valid.
    const auto first = firstOfEachColour(picture.palette);
    for (int y = 0; y < kExportHeight; ++y) {
      const auto row = static_cast<std::size_t>(pictureRowOf(y)) * kWidth;
      // A row in the frame may be longer than 320 bytes, so rows are found by linesize.
      std::uint8_t* out = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
      for (int x = 0; x < kExportWidth; ++x) {
        out[x] = first[picture.pixels[row + static_cast<std::size_t>(x)]];
      }
    }
    // PAL8 frames carry their palette in the second plane as 32-bit ARGB words; the top byte makes
    // each entry opaque.
    auto* palette = reinterpret_cast<std::uint32_t*>(frame.data[1]);
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
      const Rgb& c = picture.palette[i];
      palette[i] = 0xFF000000u | std::uint32_t{eightBitFromSix(c[0])} << 16 |
                   std::uint32_t{eightBitFromSix(c[1])} << 8 | eightBitFromSix(c[2]);
    }
  }

  void send(const AVFrame* frame) {
    if (avcodec_send_frame(codec_.get(), frame) < 0) throw std::runtime_error("the encoder failed");
    const av::Packet packet = av::newPacket();
    // One frame in can give no packet or several out. The loop ends when the encoder wants more
    // input or, after the null frame, has nothing left.
    while (avcodec_receive_packet(codec_.get(), packet.get()) >= 0) {
      // The muxer may have replaced the stream's time base when it wrote the header. GIF counts in
      // hundredths: frames 1, 2 and 3 fall at 5.49, 10.99 and 16.48 and become 5, 11 and 16, so
      // rounding does not add up.
      av_packet_rescale_ts(packet.get(), codec_->time_base, stream_->time_base);
      packet->stream_index = stream_->index;
      if (av_interleaved_write_frame(output_.get(), packet.get()) < 0) {
        throw std::runtime_error("cannot write a frame");
      }
    }
  }

  av::Output output_;
  av::Codec codec_;
  // Owned by output_, and freed with it.
  AVStream* stream_ = nullptr;
  AVPixelFormat format_;
  av::Scaler scaler_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace

std::array<std::uint8_t, 256> firstOfEachColour(const Palette& palette) {
  std::array<std::uint8_t, 256> first{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // The search needs no bound: it stops at i at the latest, where the entry meets itself.
    std::size_t j = 0;
    while (palette[j] != palette[i]) ++j;
    first[i] = static_cast<std::uint8_t>(j);
  }
  return first;
}

int runExport(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  std::vector<std::string_view> files;
  bool force = false;
  for (const std::string_view word : args) {
    if (word == "--force") {
      force = true;
    } else if (word.starts_with("--")) {
      err << "wtpfli: export does not know " << word << "\n";
      return 2;
    } else {
      files.push_back(word);
    }
  }
  if (files.size() != 2) {
    err << "wtpfli: export takes FILE.FLI OUT.gif|mp4|webm|png\n";
    return 2;
  }
  av_log_set_level(AV_LOG_QUIET);
  const fs::path source(files[0]);
  const fs::path target(files[1]);
  // Called only for its exception, so that an unknown extension is refused before the pending file
  // is made.
  containerFor(target);
  // The game shows a frame a timer tick, whatever the header's speed says; each frame goes
  // to the encoder as the player gives it, so memory stays small however long the file.
  PendingFile pending(target, force);
  // Declared after `pending`, so when an exception unwinds the writer goes first and the pending
  // file after it.
  VideoWriter writer(target, pending.path(), kTickRate);
  std::int64_t frames = 0;
  // Frames are numbered here from 0, as the encoder's pts, and not by the player's own frame
  // number.
  const DecodeResult result = decodeWithPlayer(
      source, 0, [&](int, const IndexedFrame& frame) { writer.add(frame, frames++); });
  if (!result.complete)
    throw std::runtime_error(echoedPath(source.string()) + ": " + result.reason);
  // Flushes and closes the file, which must be whole before it is committed.
  writer.finish();
  pending.commit();
  out << "wrote " << echoedPath(target.string()) << ": " << frames << " frames at 18.2 a second\n";
  return 0;
}

}  // namespace wtp1::fli

/*
 * Drives the ffmpeg tool through the shell to make clips and to turn them into raw RGB pictures,
 * and turns FLI files into pictures of the same layout by way of the player, so that psnr can
 * compare the two. The sides differ in rate: ffmpeg yields the clip's own frames, the player one
 * picture a tick, and atTicks bridges this by picking the source frame for each tick. A failed
 * ffmpeg run or an incomplete decode ends in an exception, while outputOf hands back whatever text
 * arrived.
 */
#include "video_clip_support.hpp"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "wtpfli/decode.hpp"
#include "wtpfli/import_timing.hpp"
#include "wtpfli/indexed_png.hpp"

namespace wtp1::fli::test {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPictureBytes = 320 * 200 * 3;

// An unknown extension throws before ffmpeg is started; for .gif the empty string leaves the
// choice of encoder to ffmpeg.
std::string encoderFor(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".mp4") return "-c:v libx264 -pix_fmt yuv420p -preset veryfast";
  if (ext == ".webm") return "-c:v libvpx -pix_fmt yuv420p -deadline realtime -b:v 2M";
  if (ext == ".mkv")
    return "-c:v libvpx-vp9 -pix_fmt yuv420p -deadline realtime -cpu-used 8 -b:v 2M";
  if (ext == ".gif") return "";
  throw std::invalid_argument("no encoder set for " + ext);
}

}  // namespace

bool haveFfmpeg() {
  return std::system("ffmpeg -version > /dev/null 2>&1") == 0;
}

void runFfmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " 2>&1";
  const int status = std::system(command.c_str());
  // The exit code means something only if the process ended normally, so that is tested first; a
  // shell that could not be started throws here too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("failed: " + command);
}

void makeClip(const fs::path& file, const std::string& source, double seconds,
              const std::string& extraOutputOptions) {
  // The single quotes let filter graphs with brackets and semicolons reach ffmpeg whole. The extra
  // options stand after the input, so they apply to the output.
  runFfmpeg("-f lavfi -i '" + source + "' -t " + std::to_string(seconds) + " " + encoderFor(file) +
            " " + extraOutputOptions + " " + file.string());
}

std::vector<RgbPicture> ffmpegFrames(const fs::path& clip, const std::string& filter,
                                     std::size_t pictureBytes) {
  const fs::path raw = fs::path(clip) += ".rgb";
  runFfmpeg("-i " + clip.string() + " -vf " + filter + " -f rawvideo -pix_fmt rgb24 " +
            raw.string());
  std::ifstream in(raw, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  fs::remove(raw);
  std::vector<RgbPicture> frames;
  // Only whole pictures are taken; bytes left over at the end that do not fill one are dropped.
  for (std::size_t at = 0; at + pictureBytes <= bytes.size(); at += pictureBytes) {
    frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + pictureBytes));
  }
  return frames;
}

std::string outputOf(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

int sourceFrameAtTick(int tick, double rate, double start) {
  // Rounding down picks the frame already on screen; the slack keeps a time that falls a hair
  // short of a frame's start from giving the frame before it.
  return static_cast<int>(std::floor((start + tick / kTicksPerSecond + kTimeStampSlack) * rate));
}

std::vector<RgbPicture> atTicks(const std::vector<RgbPicture>& frames, double rate, int ticks,
                                double start) {
  std::vector<RgbPicture> picked;
  for (int k = 0; k < ticks; ++k) {
    const auto index = static_cast<std::size_t>(sourceFrameAtTick(k, rate, start));
    // Ticks past the end hold the last frame. With no frames at all, size() - 1 wraps round to a
    // huge number and at() throws.
    picked.push_back(frames.at(std::min(index, frames.size() - 1)));
  }
  return picked;
}

std::vector<IndexedFrame> indexedThroughPlayer(const fs::path& fli) {
  std::vector<IndexedFrame> frames;
  const DecodeResult result =
      decodeWithPlayer(fli, 0, [&](int, const IndexedFrame& frame) { frames.push_back(frame); });
  if (!result.complete) throw std::runtime_error(fli.string() + ": " + result.reason);
  return frames;
}

std::vector<RgbPicture> decodedThroughPlayer(const fs::path& fli) {
  std::vector<RgbPicture> pictures;
  for (const IndexedFrame& frame : indexedThroughPlayer(fli)) {
    RgbPicture rgb(kPictureBytes);
    for (std::size_t p = 0; p < frame.pixels.size(); ++p) {
      for (std::size_t c = 0; c < 3; ++c) {
        rgb[p * 3 + c] = eightBitFromSix(frame.palette[frame.pixels[p]][c]);
      }
    }
    pictures.push_back(std::move(rgb));
  }
  return pictures;
}

double psnr(const std::vector<RgbPicture>& a, const std::vector<RgbPicture>& b) {
  // Only the number of pictures is checked here; each picture of b must also be as long as its
  // partner in a, whose length drives the inner loop.
  if (a.size() != b.size() || a.empty()) throw std::invalid_argument("clips of unequal length");
  double squares = 0;
  double count = 0;
  for (std::size_t f = 0; f < a.size(); ++f) {
    for (std::size_t i = 0; i < a[f].size(); ++i) {
      const double d = static_cast<double>(a[f][i]) - b[f][i];
      squares += d * d;
    }
    count += static_cast<double>(a[f].size());
  }
  // Equal clips would divide by zero below, so they get a fixed finite figure. For scale, a clip
  // that is off by 1 in every channel has a mean squared error of 1, which gives about 48.1 dB.
  if (squares == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (squares / count));
}

}  // namespace wtp1::fli::test

#include "platform/wav_recorder.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/echoed_text.hpp"
#include "platform/little_endian.hpp"

namespace wtp1::platform {

namespace {

// The RIFF size field counts everything after itself; both sizes are 32-bit.
constexpr std::uint32_t kMaxDataBytes = 0xFFFF'FFFFu - (kWavHeaderSize - 8);
constexpr long kRiffSizeOffset = 4;

void putTag(std::span<std::uint8_t> at, const char (&tag)[5]) {
  for (std::size_t i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(tag[i]);
}

std::string systemMessage(int error) {
  return std::generic_category().message(error);
}

}  // namespace

std::array<std::uint8_t, kWavHeaderSize> wavHeader(std::uint32_t dataBytes) {
  std::array<std::uint8_t, kWavHeaderSize> h{};
  const std::span<std::uint8_t> s(h);
  putTag(s.subspan(0), "RIFF");
  writeLe32(s, 4, dataBytes + static_cast<std::uint32_t>(kWavHeaderSize - 8));
  putTag(s.subspan(8), "WAVE");
  putTag(s.subspan(12), "fmt ");
  writeLe32(s, 16, 16);  // size of the format chunk
  writeLe16(s, 20, 1);   // PCM
  writeLe16(s, 22, 1);   // channels
  writeLe32(s, 24, static_cast<std::uint32_t>(kAudioRate));
  writeLe32(s, 28, static_cast<std::uint32_t>(kAudioRate));  // bytes per second
  writeLe16(s, 32, 1);                                       // block align
  writeLe16(s, 34, 8);                                       // bits per sample
  putTag(s.subspan(36), "data");
  writeLe32(s, 40, dataBytes);
  return h;
}

WavRecorder::WavRecorder() {
  const auto header = wavHeader(0);
  memory_.assign(header.begin(), header.end());
}

WavRecorder::WavRecorder(std::filesystem::path file) : path_(std::move(file)) {
  errno = 0;
  file_.reset(std::fopen(path_.c_str(), "wb"));
  if (!file_) {
    throw AudioFileError("cannot create the sound recording " + echoedPath(path_.string()) + ": " +
                         systemMessage(errno));
  }
  const auto header = wavHeader(0);
  if (std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) failWrite();
}

WavRecorder::~WavRecorder() {
  try {
    finish();
  } catch (const AudioFileError&) {
    // Reported by finish() to whoever called it; a destructor has no one to tell.
  }
}

void WavRecorder::advanceTo(PitTime now) {
  const bool failedBefore = writeError_ != 0;
  // A failure is reported after the pull, so the source has moved on by the whole stretch.
  pullSamples(source_, timeline_.advanceTo(now),
              [this](std::span<const std::uint8_t> samples) { append(samples); });
  // Throws only in the call that meets the first failure; later calls keep the time line moving
  // without throwing.
  if (!failedBefore && writeError_ != 0) failWrite();
}

void WavRecorder::append(std::span<const std::uint8_t> samples) {
  // Beyond what the header can count the samples are still pulled, but dropped.
  const std::size_t room = kMaxDataBytes - dataBytes_;
  const std::span<const std::uint8_t> kept = samples.first(std::min(room, samples.size()));
  if (kept.empty() || writeError_ != 0) return;
  if (file_) {
    errno = 0;
    if (std::fwrite(kept.data(), 1, kept.size(), file_.get()) != kept.size()) {
      // A short write need not set errno, and a writeError_ of 0 would mean no failure, so EIO
      // stands in.
      writeError_ = errno != 0 ? errno : EIO;
      return;
    }
  } else {
    memory_.insert(memory_.end(), kept.begin(), kept.end());
  }
  // Counted only after a complete write, so the header does not claim samples from a failed one.
  dataBytes_ += static_cast<std::uint32_t>(kept.size());
}

void WavRecorder::finish() {
  if (writeError_ != 0) failWrite();
  const auto header = wavHeader(dataBytes_);
  writeAt(kRiffSizeOffset, std::span(header).subspan(kRiffSizeOffset, 4));
  writeAt(kWavHeaderSize - 4, std::span(header).last(4));
}

void WavRecorder::writeAt(long offset, std::span<const std::uint8_t> data) {
  if (!file_) {
    std::copy(data.begin(), data.end(), memory_.begin() + offset);
    return;
  }
  std::FILE* f = file_.get();
  errno = 0;
  // The order matters: after the field is patched the position returns to the end, or the next
  // append() would overwrite samples. The chain stops at the first failing call, whose errno is
  // then reported.
  if (std::fseek(f, offset, SEEK_SET) != 0 ||
      std::fwrite(data.data(), 1, data.size(), f) != data.size() ||
      std::fseek(f, 0, SEEK_END) != 0 || std::fflush(f) != 0) {
    failWrite();
  }
}

void WavRecorder::failWrite() {
  if (writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
  throw AudioFileError("cannot write the sound recording " + echoedPath(path_.string()) + ": " +
                       systemMessage(writeError_));
}

}  // namespace wtp1::platform

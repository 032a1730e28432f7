#pragma once
// Records the sound of a run on the virtual time line as a canonical 44-byte-header WAV file
// (PCM, 1 channel, 11,048 Hz, 8 bit), or into memory.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio.hpp"

namespace wtp1::platform {

inline constexpr std::size_t kWavHeaderSize = 44;

// The header of a recording with `dataBytes` samples.
std::array<std::uint8_t, kWavHeaderSize> wavHeader(std::uint32_t dataBytes);

class WavRecorder {
 public:
  // Records into memory; see bytes().
  WavRecorder();
  // Records into the file, replacing it; throws AudioFileError when it cannot be created.
  explicit WavRecorder(std::filesystem::path file);
  // Finishes the recording; a failure to write is no longer reported here.
  ~WavRecorder();
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;

  // The source recorded from now on; nullptr = silence.
  void setSource(AudioSource* source) { source_ = source; }
  // Appends the samples due between the last call and `now` (time from the start of the run).
  void advanceTo(PitTime now);
  // Writes the sizes into the header and flushes; recording may go on afterwards.
  // Throws AudioFileError when the file cannot be written.
  void finish();

  // Samples pulled from the source so far.
  std::int64_t samplesDone() const { return timeline_.samplesDone(); }
  // The recording as a whole WAV image, header sizes as of the last finish(); empty for a file.
  std::span<const std::uint8_t> bytes() const { return memory_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  void append(std::span<const std::uint8_t> samples);
  void writeAt(long offset, std::span<const std::uint8_t> data);
  [[noreturn]] void failWrite();

  std::filesystem::path path_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::vector<std::uint8_t> memory_;
  AudioSource* source_ = nullptr;
  SampleTimeline timeline_;
  std::uint32_t dataBytes_ = 0;
  int writeError_ = 0;  // the first failure, reported again by finish()
};

}  // namespace wtp1::platform

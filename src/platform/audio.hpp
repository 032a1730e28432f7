#pragma once
// The sound path of the stand-in PC: unsigned 8-bit mono samples at the rate the card is fed,
// pulled from sources by an output (a sound device, or a recorder on the virtual time line).
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/time.hpp"

namespace wtp1::platform {

// Timer channel 0 at divisor 108: one sample per interrupt.
inline constexpr std::int64_t kAudioRate = 11'048;
inline constexpr std::uint8_t kSilence = 128;

// The samples due on a time line that starts at 0: floor(t * kAudioRate / kPitHz), exact and
// without overflow for any PitTime; none before 0.
constexpr std::int64_t samplesAt(PitTime t) {
  if (t <= 0) return 0;
  return t / kPitHz * kAudioRate + t % kPitHz * kAudioRate / kPitHz;
}

// Anything that makes sound. render() may run on the sound device's thread: a source that the
// main line changes must guard its state, and render must neither block long nor allocate.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Fills `out` with the next samples.
  virtual void render(std::span<std::uint8_t> out) = 0;
};

// The source's next samples, or silence when there is none.
void renderOrSilence(AudioSource* source, std::span<std::uint8_t> out);

// Pulls `count` samples from `source` in small pieces and hands each piece to `sink`.
template <typename Sink>
void pullSamples(AudioSource* source, std::int64_t count, Sink&& sink) {
  std::array<std::uint8_t, 512> piece{};
  while (count > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, piece.size()));
    const std::span<std::uint8_t> part(piece.data(), n);
    renderOrSilence(source, part);
    sink(std::span<const std::uint8_t>(part));
    count -= static_cast<std::int64_t>(n);
  }
}

// Several sources at once: their deviations from silence add up, clipped to the 8-bit range.
class AudioMixer final : public AudioSource {
 public:
  // The mixer does not own the source, which must outlive it or the output it feeds. Adding a
  // source twice changes nothing; the mixer itself cannot be one of its sources.
  void addSource(AudioSource& source);
  // After this returns the mixer no longer calls the source, so it may go.
  void removeSource(AudioSource& source);
  void render(std::span<std::uint8_t> out) override;

 private:
  std::mutex mutex_;
  std::vector<AudioSource*> sources_;
};

// Where the samples go.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // The card counts as present only when there is an output to play through.
  virtual bool isOpen() const = 0;
  // The source to pull from from now on; nullptr = silence. Once this returns, the output no
  // longer touches the old source.
  virtual void setSource(AudioSource* source) = 0;
};

// No sound device at all: every sound is silent and nothing else changes.
class NullAudioOutput final : public AudioOutput {
 public:
  bool isOpen() const override { return false; }
  void setSource(AudioSource* /*source*/) override {}
};

// Counts the samples due on the time line, so pieces of any size add up without drift.
class SampleTimeline {
 public:
  // The samples that became due since the last call; none when time stands or goes back.
  std::int64_t advanceTo(PitTime now);
  std::int64_t samplesDone() const { return done_; }

 private:
  std::int64_t done_ = 0;
};

class WavRecorder;

// The headless front end's sound device: always open, pulled along the virtual time line, and
// recorded into a WAV file when one is given. Without a file the samples are pulled all the
// same, so sources move on exactly as they would while recording.
class VirtualAudioOutput final : public AudioOutput {
 public:
  // Throws AudioFileError when the file cannot be created.
  explicit VirtualAudioOutput(std::optional<std::filesystem::path> recording = std::nullopt);
  ~VirtualAudioOutput() override;
  VirtualAudioOutput(const VirtualAudioOutput&) = delete;
  VirtualAudioOutput& operator=(const VirtualAudioOutput&) = delete;

  bool isOpen() const override { return true; }
  void setSource(AudioSource* source) override;

  // Pulls the samples due up to `now` (time from the start of the run).
  void advanceTo(PitTime now);
  // Completes the recording's header; throws AudioFileError when the file cannot be written.
  void finish();
  std::int64_t samplesDone() const;

 private:
  AudioSource* source_ = nullptr;
  SampleTimeline timeline_;
  std::unique_ptr<WavRecorder> recorder_;
};

// A sound file could not be created or written.
class AudioFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace wtp1::platform

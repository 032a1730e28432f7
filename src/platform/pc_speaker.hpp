#pragma once
// The PC speaker driven by timer channel 2: a square wave at 1,193,182 / divisor Hz, switched
// by the main line and rendered on the sound device's thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "platform/audio.hpp"
#include "platform/time.hpp"

namespace wtp1::platform {

class PcSpeaker final : public AudioSource {
 public:
  // Levels are silence +- this: loud enough to hear, quiet beside the card's voice.
  static constexpr int kAmplitude = 40;
  static constexpr std::size_t kQueueCapacity = 64;

  // A foreground beep: sounds at once, replacing whatever sounds or waits in the queue; tones
  // queued afterwards follow it. hz 0 = a rest. The caller does not wait.
  void beep(std::uint32_t hz, PitTime duration);
  // Appends a tone (hz 0 = rest) to the background queue; queued tones play back to back.
  // Returns false, dropping the tone, when the queue is full.
  bool queueTone(std::uint32_t hz, PitTime duration);
  // Stops the sound and clears the queue.
  void silence();
  // Whether a tone or rest is still sounding or waiting.
  bool busy() const;

  void render(std::span<std::uint8_t> out) override;

 private:
  struct Tone {
    std::int64_t period;   // in phase units; 0 = rest
    std::int64_t samples;  // still to play
  };

  void clearLocked();
  bool pushLocked(std::uint32_t hz, PitTime duration);
  void startToneLocked();
  std::uint8_t nextSampleLocked();

  mutable std::mutex mutex_;
  std::array<Tone, kQueueCapacity> queue_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  // Time and samples queued since the queue last ran dry: each tone ends at the sample its
  // accumulated time falls on, so rounding never adds up over a tune.
  PitTime queuedTime_ = 0;
  std::int64_t queuedSamples_ = 0;
  std::int64_t phase_ = 0;
};

}  // namespace wtp1::platform

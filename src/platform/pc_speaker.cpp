#include "platform/pc_speaker.hpp"

#include <algorithm>

namespace wtp1::platform {

namespace {

// The wave's phase counts in 1/kAudioRate of a timer cycle, so both a sample (kPitHz units)
// and a period (divisor * kAudioRate units) are whole numbers and the wave never drifts.
constexpr std::int64_t kPhasePerSample = kPitHz;
constexpr std::int64_t kMaxDivisor = 65'536;  // a divisor of 0 counts as 65,536
// Longer than any run waits for; keeps the sums of queued time far from overflowing.
constexpr PitTime kMaxDuration = 24 * 3600 * kPitHz;

constexpr auto kHigh = static_cast<std::uint8_t>(kSilence + PcSpeaker::kAmplitude);
constexpr auto kLow = static_cast<std::uint8_t>(kSilence - PcSpeaker::kAmplitude);

std::int64_t periodFor(std::uint32_t hz) {
  if (hz == 0) return 0;
  const std::int64_t divisor = std::clamp<std::int64_t>((kPitHz + hz / 2) / hz, 1, kMaxDivisor);
  const std::int64_t period = divisor * kAudioRate;
  // Above half the sample rate the wave would come out as a false, lower tone.
  return period < 2 * kPhasePerSample ? 0 : period;
}

}  // namespace

void PcSpeaker::beep(std::uint32_t hz, PitTime duration) {
  const std::lock_guard lock(mutex_);
  clearLocked();
  pushLocked(hz, duration);
}

bool PcSpeaker::queueTone(std::uint32_t hz, PitTime duration) {
  const std::lock_guard lock(mutex_);
  return pushLocked(hz, duration);
}

void PcSpeaker::silence() {
  const std::lock_guard lock(mutex_);
  clearLocked();
}

bool PcSpeaker::busy() const {
  const std::lock_guard lock(mutex_);
  return count_ > 0;
}

void PcSpeaker::render(std::span<std::uint8_t> out) {
  const std::lock_guard lock(mutex_);
  for (std::uint8_t& sample : out) sample = nextSampleLocked();
}

void PcSpeaker::clearLocked() {
  head_ = 0;
  count_ = 0;
  queuedTime_ = 0;
  queuedSamples_ = 0;
  phase_ = 0;
}

bool PcSpeaker::pushLocked(std::uint32_t hz, PitTime duration) {
  if (duration <= 0) return true;
  if (count_ == kQueueCapacity) return false;
  queuedTime_ += std::min(duration, kMaxDuration);
  const std::int64_t end = samplesAt(queuedTime_);
  const std::int64_t samples = end - queuedSamples_;
  queuedSamples_ = end;
  if (samples == 0) return true;  // shorter than a sample: its time goes to the next tone
  queue_[(head_ + count_) % kQueueCapacity] = Tone{periodFor(hz), samples};
  ++count_;
  if (count_ == 1) startToneLocked();
  return true;
}

// Equal tones in a row go on in phase; a new pitch starts within its own period.
void PcSpeaker::startToneLocked() {
  const std::int64_t period = queue_[head_].period;
  if (period != 0) phase_ %= period;
}

std::uint8_t PcSpeaker::nextSampleLocked() {
  if (count_ == 0) return kSilence;
  Tone& tone = queue_[head_];
  std::uint8_t level = kSilence;
  if (tone.period != 0) {
    level = phase_ < tone.period / 2 ? kHigh : kLow;
    phase_ = (phase_ + kPhasePerSample) % tone.period;
  }
  if (--tone.samples == 0) {
    head_ = (head_ + 1) % kQueueCapacity;
    if (--count_ == 0) {
      clearLocked();
    } else {
      startToneLocked();
    }
  }
  return level;
}

}  // namespace wtp1::platform

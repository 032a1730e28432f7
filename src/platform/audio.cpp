/*
 * Moves samples from sources to outputs: a mixer that is itself a source, the count of samples due
 * at a time, and the headless output that pulls them. As time advances, the virtual output either
 * lets its recorder do the pulling or pulls and discards the samples itself. The mixer's one mutex
 * covers its source list and the whole of a render.
 */
#include "platform/audio.hpp"

#include "platform/wav_recorder.hpp"

namespace wtp1::platform {

namespace {
constexpr std::size_t kMixPiece = 256;
}  // namespace

void renderOrSilence(AudioSource* source, std::span<std::uint8_t> out) {
  if (source != nullptr) {
    source->render(out);
  } else {
    std::fill(out.begin(), out.end(), kSilence);
  }
}

void AudioMixer::addSource(AudioSource& source) {
  // render holds the mutex while it calls its sources, so a mixer inside itself would lock it
  // twice.
  if (&source == this) throw std::invalid_argument("a mixer cannot mix itself");
  const std::lock_guard lock(mutex_);
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) {
    sources_.push_back(&source);
  }
}

void AudioMixer::removeSource(AudioSource& source) {
  const std::lock_guard lock(mutex_);
  std::erase(sources_, &source);
}

void AudioMixer::render(std::span<std::uint8_t> out) {
  const std::lock_guard lock(mutex_);
  std::array<int, kMixPiece> sum{};
  std::array<std::uint8_t, kMixPiece> piece{};
  for (std::size_t start = 0; start < out.size(); start += kMixPiece) {
    const std::span<std::uint8_t> part =
        out.subspan(start, std::min(kMixPiece, out.size() - start));
    std::fill_n(sum.begin(), part.size(), 0);
    for (AudioSource* source : sources_) {
      source->render(std::span(piece.data(), part.size()));
      // Sums are kept as int and clipped once at the end: two sources at 200 give 72 + 72 + 128 =
      // 272, stored as 255.
      for (std::size_t i = 0; i < part.size(); ++i) sum[i] += piece[i] - kSilence;
    }
    for (std::size_t i = 0; i < part.size(); ++i) {
      part[i] = static_cast<std::uint8_t>(std::clamp(sum[i] + kSilence, 0, 255));
    }
  }
}

std::int64_t SampleTimeline::advanceTo(PitTime now) {
  const std::int64_t due = samplesAt(now);
  if (due <= done_) return 0;
  const std::int64_t fresh = due - done_;
  // Stays at the furthest point reached: after 250 samples, a step back to 240 yields 0, and 260
  // then yields 10.
  done_ = due;
  return fresh;
}

VirtualAudioOutput::VirtualAudioOutput(std::optional<std::filesystem::path> recording) {
  if (recording) recorder_ = std::make_unique<WavRecorder>(*recording);
}

// Defined here because unique_ptr needs the complete WavRecorder to delete it.
VirtualAudioOutput::~VirtualAudioOutput() = default;

void VirtualAudioOutput::setSource(AudioSource* source) {
  source_ = source;
  if (recorder_) recorder_->setSource(source);
}

void VirtualAudioOutput::advanceTo(PitTime now) {
  // With a recorder timeline_ stands still, so samplesDone must ask the same one.
  if (recorder_) {
    recorder_->advanceTo(now);
    return;
  }
  pullSamples(source_, timeline_.advanceTo(now), [](std::span<const std::uint8_t>) {});
}

void VirtualAudioOutput::finish() {
  if (recorder_) recorder_->finish();
}

std::int64_t VirtualAudioOutput::samplesDone() const {
  return recorder_ ? recorder_->samplesDone() : timeline_.samplesDone();
}

}  // namespace wtp1::platform

/*
 * Checks the sound path from sources through the mixer to an output driven by virtual time. The
 * test sources hold one level or count upwards, so the expected mix can be worked out by hand and
 * a lost sample shows. The timed tests attach a source, move the time on with advanceTo and
 * compare the samples pulled with samplesAt for the same time. Recordings are read back only after
 * the output has gone out of scope.
 */
#include "platform/audio.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pc_speaker.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::platform {
namespace {

namespace fs = std::filesystem;

class ConstantSource final : public AudioSource {
 public:
  explicit ConstantSource(std::uint8_t level) : level_(level) {}
  void render(std::span<std::uint8_t> out) override { std::ranges::fill(out, level_); }

 private:
  std::uint8_t level_;
};

// Counts up from 0, so any lost, repeated or reordered sample shows.
class RampSource final : public AudioSource {
 public:
  // The cast wraps the level from 255 to 0, while rendered keeps the full count for comparing with
  // samplesAt.
  void render(std::span<std::uint8_t> out) override {
    for (std::uint8_t& s : out) s = static_cast<std::uint8_t>(rendered++);
  }
  std::int64_t rendered = 0;
};

std::vector<std::uint8_t> ramp(std::int64_t from, std::int64_t n) {
  std::vector<std::uint8_t> r;
  for (std::int64_t i = from; i < from + n; ++i) r.push_back(static_cast<std::uint8_t>(i));
  return r;
}

// The count is t * 11048 / 1193182 rounded down: 107 gives 0.99 and so 0, 108 gives just over 1
// and so 1. Negative times count as 0.
TEST(AudioTimelineTest, SamplesAtIsExactAndCannotOverflow) {
  struct Case {
    PitTime t;
    std::int64_t samples;
  };
  // (2^63 - 1) * 11048 / 1193182, where the plain product would overflow.
  constexpr std::int64_t kNeverSamples = 85'401'736'083'155'430;
  for (const Case c : {Case{-kPitHz, 0}, Case{0, 0}, Case{107, 0}, Case{108, 1},
                       Case{kPitPerTick, 606}, Case{kPitHz - 1, 11'047}, Case{kPitHz, 11'048},
                       Case{600 * kPitHz, 6'628'800}, Case{kPitNever, kNeverSamples}}) {
    EXPECT_EQ(samplesAt(c.t), c.samples) << c.t;
  }
}

// Levels are unsigned around 128, so the mix is 128 plus each source's distance from 128, clipped
// to 0..255. For 200 and 100 that is 128 + 72 - 28 = 172; for 20 and 30 it is 128 - 108 - 98 =
// -78, which clips to 0.
TEST(AudioMixerTest, SumsTheSourcesDeviationsAndClips) {
  struct Case {
    std::vector<std::uint8_t> levels;
    std::uint8_t mixed;
  };
  const std::vector<Case> cases = {
      {{}, 128},         {{128}, 128},      {{168}, 168},      {{168, 88}, 128},
      {{200, 100}, 172}, {{200, 200}, 255}, {{20, 30}, 0},     {{255, 255, 255}, 255},
      {{0, 0}, 0},       {{0, 255}, 127},   {{168, 168}, 208},
  };
  for (const Case& c : cases) {
    // All sources are built before the first is added, because a growing vector would move them
    // while the mixer refers to them.
    std::vector<ConstantSource> sources(c.levels.begin(), c.levels.end());
    AudioMixer mixer;
    for (ConstantSource& s : sources) mixer.addSource(s);
    std::vector<std::uint8_t> out(10, 0);
    mixer.render(out);
    EXPECT_EQ(out, std::vector<std::uint8_t>(10, c.mixed)) << "sources: " << c.levels.size();
  }
}

TEST(AudioMixerTest, EverySourceMovesOnByTheWholeRequest) {
  RampSource a;
  RampSource b;
  ConstantSource low(28);  // -100: brings a + b back into range
  AudioMixer mixer;
  mixer.addSource(a);
  mixer.addSource(b);
  mixer.addSource(low);
  mixer.addSource(a);  // a second time changes nothing
  for (const std::size_t n : {1u, 1000u, 256u, 257u}) {
    const std::int64_t from = a.rendered;
    std::vector<std::uint8_t> out(n, 0);
    mixer.render(out);
    EXPECT_EQ(a.rendered, from + static_cast<std::int64_t>(n));
    // If adding a twice made the mixer render it twice per request, a would run ahead of b.
    EXPECT_EQ(b.rendered, a.rendered);
    for (std::size_t i = 0; i < n; ++i) {
      const int level = static_cast<std::uint8_t>(from + static_cast<std::int64_t>(i));
      // Two ramps and the constant give 128 + 2 * (level - 128) - 100. Level 150 yields 72; levels
      // below 114 clip to 0 and those from 242 up clip to 255.
      ASSERT_EQ(out[i], std::clamp(2 * level - 128 - 100, 0, 255)) << "sample " << i;
    }
  }
}

// A mixer is itself a source, so as its own source its render would call itself without end. The
// refused call leaves the mixer empty and still able to give silence.
TEST(AudioMixerTest, CannotMixItself) {
  AudioMixer mixer;
  EXPECT_THROW(mixer.addSource(mixer), std::invalid_argument);
  std::vector<std::uint8_t> out(4, 0);
  mixer.render(out);
  EXPECT_EQ(out, std::vector<std::uint8_t>(4, kSilence));
}

class VirtualAudioOutputTest : public ::testing::Test {
 protected:
  static std::vector<std::uint8_t> samplesIn(const fs::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // The samples start after a 44-byte WAV header; a shorter file counts as holding none.
    if (bytes.size() < 44) return {};
    return {bytes.begin() + 44, bytes.end()};
  }

  test::TempFolder folder_{"wtp1-audio", test::TempFolder::Start::Empty};
  const fs::path dir_ = folder_.root();
};

TEST_F(VirtualAudioOutputTest, PullsWhatIsDueWhetherRecordingOrNot) {
  for (const bool recording : {false, true}) {
    const fs::path wav = dir_ / "out.wav";
    std::vector<std::uint8_t> expected;
    RampSource source;
    {
      VirtualAudioOutput audio(recording ? std::optional(wav) : std::nullopt);
      EXPECT_TRUE(audio.isOpen());
      audio.setSource(&source);
      PitTime t = 0;
      // What is due follows from the total time, not from the single steps: 1 and 107 taken singly
      // give 0 samples each, but their sum 108 gives 1.
      for (const PitTime step : {PitTime{1}, PitTime{107}, kPitPerTick, PitTime{5966}, kPitHz}) {
        t += step;
        audio.advanceTo(t);
        EXPECT_EQ(source.rendered, samplesAt(t)) << "recording " << recording << " at " << t;
        EXPECT_EQ(audio.samplesDone(), samplesAt(t));
      }
      audio.advanceTo(t / 2);
      EXPECT_EQ(source.rendered, samplesAt(t)) << "time going back pulls nothing";

      expected = ramp(0, source.rendered);
      audio.setSource(nullptr);
      audio.advanceTo(t + kPitHz);
      EXPECT_EQ(source.rendered, samplesAt(t)) << "a detached source is left alone";
      expected.resize(static_cast<std::size_t>(samplesAt(t + kPitHz)), kSilence);
    }
    if (recording) {
      EXPECT_EQ(samplesIn(wav), expected);
    }
  }
}

TEST_F(VirtualAudioOutputTest, RecordsTheSpeakerThroughTheMixer) {
  const fs::path wav = dir_ / "beep.wav";
  {
    PcSpeaker speaker;
    AudioMixer mixer;
    mixer.addSource(speaker);
    VirtualAudioOutput audio(wav);
    audio.setSource(&mixer);
    audio.advanceTo(kPitHz / 10);
    // The beep starts at the time the output has reached, so the output is first moved to a tenth
    // of a second, which is sample 1104.
    speaker.beep(1000, pitFromMilliseconds(27));
    audio.advanceTo(kPitHz);
    audio.finish();
    audio.setSource(nullptr);
  }
  const auto samples = samplesIn(wav);
  ASSERT_EQ(samples.size(), 11'048u);
  const auto first = std::ranges::find_if(samples, [](std::uint8_t s) { return s != kSilence; });
  const auto last =
      std::find_if(samples.rbegin(), samples.rend(), [](std::uint8_t s) { return s != kSilence; });
  EXPECT_EQ(first - samples.begin(), samplesAt(kPitHz / 10)) << "the beep starts when asked";
  // Counts from the first to the last sounding sample, both included: 27 ms at 11048 Hz is 298.3,
  // so 298.
  EXPECT_EQ(samples.rend() - last - (first - samples.begin()), 298);
}

TEST_F(VirtualAudioOutputTest, AFileThatCannotBeCreatedIsReported) {
  EXPECT_THROW(VirtualAudioOutput(dir_ / "no/such/folder/out.wav"), AudioFileError);
}

}  // namespace
}  // namespace wtp1::platform

namespace wtp1::platform {
namespace {

class CountingSource final : public AudioSource {
 public:
  explicit CountingSource(std::uint8_t level) : level_(level) {}
  void render(std::span<std::uint8_t> out) override {
    ++calls;
    std::fill(out.begin(), out.end(), level_);
  }
  int calls = 0;

 private:
  std::uint8_t level_;
};

TEST(AudioMixerRemoveTest, ARemovedSourceIsNoLongerCalledAndTheOthersPlayOn) {
  AudioMixer mixer;
  CountingSource a(138), b(148);
  mixer.addSource(a);
  mixer.addSource(b);
  std::array<std::uint8_t, 4> out{};
  mixer.render(out);
  EXPECT_EQ(out[0], 128 + 10 + 20);
  mixer.removeSource(a);
  const int callsBefore = a.calls;
  mixer.render(out);
  // The level alone would not show a source that is still called but left out of the sum.
  EXPECT_EQ(a.calls, callsBefore);
  EXPECT_EQ(out[0], 148);
  mixer.removeSource(a);  // a second time changes nothing
  mixer.render(out);
  EXPECT_EQ(out[0], 148);
}

}  // namespace
}  // namespace wtp1::platform

/*
 * Renders the speaker's output into sample buffers and checks it by level and by the number of
 * level changes, which gives pitch without fixing the phase. Tones enter through beep(), which
 * replaces what sounds, or queueTone(), which appends; render() then uses them up as samples are
 * taken. Lengths are checked against samplesAt() on the total time, so that rounding cannot build
 * up from note to note. The last test runs the main line and a rendering thread at once.
 */
#include "platform/pc_speaker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace wtp1::platform {
namespace {

// The two levels lie evenly around silence, so a sample tells a sounding tone from a rest whatever
// the phase of the wave.
constexpr std::uint8_t kHigh = kSilence + PcSpeaker::kAmplitude;
constexpr std::uint8_t kLow = kSilence - PcSpeaker::kAmplitude;
constexpr PitTime kEighth = kPitHz / 4;  // an eighth at tempo 120

std::vector<std::uint8_t> renderSamples(PcSpeaker& speaker, std::size_t n) {
  std::vector<std::uint8_t> out(n, 0);
  speaker.render(out);
  return out;
}

// Level changes; a square wave of f Hz has 2 f of them a second.
int transitions(std::span<const std::uint8_t> s) {
  int n = 0;
  // A buffer with fewer than two samples gives 0, and a change at the seam between two buffers is
  // not seen.
  for (std::size_t i = 1; i < s.size(); ++i) n += s[i] != s[i - 1] ? 1 : 0;
  return n;
}

bool allSilent(std::span<const std::uint8_t> s) {
  return std::ranges::all_of(s, [](std::uint8_t v) { return v == kSilence; });
}

bool allSquareLevels(std::span<const std::uint8_t> s) {
  return std::ranges::all_of(s, [](std::uint8_t v) { return v == kHigh || v == kLow; });
}

TEST(PcSpeakerTest, BeepIsASquareWaveAtTheRequestedPitch) {
  for (const std::uint32_t hz : {200u, 400u, 467u, 1000u, 5000u}) {
    PcSpeaker speaker;
    speaker.beep(hz, kPitHz);
    // One second of samples, so the count of changes is directly twice the pitch: 400 Hz should
    // give about 800.
    const auto wave = renderSamples(speaker, kAudioRate);
    EXPECT_TRUE(allSquareLevels(wave)) << hz << " Hz";
    // The timer's divisor is whole, so the pitch may miss by a fraction of a percent.
    EXPECT_NEAR(transitions(wave), 2.0 * hz, 2 + 0.004 * hz) << hz << " Hz";
    // About half the samples must be high, which tells a square wave from a train of short pulses
    // with the same number of changes.
    const auto highs = std::ranges::count(wave, kHigh);
    EXPECT_NEAR(static_cast<double>(highs), kAudioRate / 2.0, 0.02 * kAudioRate) << hz << " Hz";
  }
}

TEST(PcSpeakerTest, BeepLastsItsDurationThenFallsSilent) {
  struct Case {
    PitTime duration;
    std::size_t samples;
  };
  // Durations are cut down to whole samples at 11,048 a second: 27 ms is 298.3 and plays 298. One
  // PIT cycle is less than a sample, so that beep is not even busy.
  for (const Case c : {Case{pitFromMilliseconds(27), 298}, Case{kPitPerTick / 2, 303},
                       Case{kPitHz, 11'048}, Case{1, 0}}) {
    PcSpeaker speaker;
    speaker.beep(1000, c.duration);
    EXPECT_EQ(speaker.busy(), c.samples > 0);
    // The 500 extra samples show that silence follows and that the speaker is no longer busy once
    // they are taken.
    const auto out = renderSamples(speaker, c.samples + 500);
    const std::span<const std::uint8_t> s(out);
    EXPECT_TRUE(allSquareLevels(s.first(c.samples))) << c.duration;
    EXPECT_TRUE(allSilent(s.subspan(c.samples))) << c.duration;
    EXPECT_FALSE(speaker.busy());
  }
}

TEST(PcSpeakerTest, QueuedTunePlaysLegatoWithoutDrift) {
  struct Step {
    std::uint32_t hz;  // 0 = rest
  };
  const std::vector<Step> tune = {{467}, {352}, {418}, {0},   {418}, {0},
                                  {418}, {440}, {440}, {467}, {467}};
  PcSpeaker speaker;
  for (const Step step : tune) ASSERT_TRUE(speaker.queueTone(step.hz, kEighth));
  EXPECT_TRUE(speaker.busy()) << "the call returns while the tune plays";

  // Each eighth is 2761.99 samples: rounding every note on its own would lose ten.
  constexpr std::size_t kTuneSamples = 30'381;
  const auto out = renderSamples(speaker, kTuneSamples + 1000);
  const std::span<const std::uint8_t> s(out);
  for (std::size_t i = 0; i < tune.size(); ++i) {
    // Both ends come from the time since the start of the tune, so notes may differ by a sample in
    // length, yet their borders stay in step with the speaker's.
    const auto from = static_cast<std::size_t>(samplesAt(static_cast<PitTime>(i) * kEighth));
    const auto to = static_cast<std::size_t>(samplesAt(static_cast<PitTime>(i + 1) * kEighth));
    const auto note = s.subspan(from, to - from);
    if (tune[i].hz == 0) {
      EXPECT_TRUE(allSilent(note)) << "step " << i + 1;
      continue;
    }
    EXPECT_TRUE(allSquareLevels(note)) << "step " << i + 1 << " has a gap";
    EXPECT_NEAR(transitions(note), 2.0 * tune[i].hz * note.size() / kAudioRate, 3)
        << "step " << i + 1;
  }
  // The last sample of the tune still sounds, which pins its end exactly: eleven eighths are
  // 30,381.9 samples, cut to 30,381.
  EXPECT_NE(s[kTuneSamples - 1], kSilence);
  EXPECT_TRUE(allSilent(s.subspan(kTuneSamples)));
  EXPECT_FALSE(speaker.busy());
}

// Comparing the buffers byte for byte shows that the phase runs on across the border. The two
// tones last about 2,209 samples, so 3,000 also cover the fall into silence.
TEST(PcSpeakerTest, EqualTonesInARowSoundAsOne) {
  PcSpeaker split;
  split.queueTone(400, kPitHz / 10);
  split.queueTone(400, kPitHz / 10);
  PcSpeaker whole;
  whole.beep(400, 2 * (kPitHz / 10));
  EXPECT_EQ(renderSamples(split, 3000), renderSamples(whole, 3000));
}

TEST(PcSpeakerTest, RenderingInPiecesGivesTheSameWave) {
  PcSpeaker inPieces;
  PcSpeaker atOnce;
  for (PcSpeaker* s : {&inPieces, &atOnce}) {
    s->queueTone(418, kEighth);
    s->queueTone(0, kEighth);
    s->queueTone(440, kEighth);
  }
  std::vector<std::uint8_t> pieces;
  // Uneven piece sizes of 1, 4, 13, 40, 121, 107 and so on put the cuts at changing places in the
  // wave. The three steps end at sample 8,285, so 9,000 run past the last one.
  for (std::size_t n = 1; pieces.size() < 9000; n = n * 3 % 257 + 1) {
    const auto part = renderSamples(inPieces, n);
    pieces.insert(pieces.end(), part.begin(), part.end());
  }
  EXPECT_EQ(pieces, renderSamples(atOnce, pieces.size()));
}

TEST(PcSpeakerTest, BeepReplacesWhatSoundsAndLaterTonesFollowIt) {
  PcSpeaker speaker;
  for (int i = 0; i < 11; ++i) speaker.queueTone(467, kEighth);
  // Gets the tune under way, so that the beep has to cut off a sounding note as well as the ones
  // still waiting.
  renderSamples(speaker, 1000);

  speaker.beep(1000, pitFromMilliseconds(27));
  speaker.queueTone(200, pitFromMilliseconds(100));
  const auto out = renderSamples(speaker, 298 + 1105 + 500);
  const std::span<const std::uint8_t> s(out);
  EXPECT_NEAR(transitions(s.first(298)), 2.0 * 1000 * 298 / kAudioRate, 2);
  EXPECT_TRUE(allSquareLevels(s.subspan(298, 1105))) << "the queued tone follows without a gap";
  EXPECT_NEAR(transitions(s.subspan(298, 1105)), 2.0 * 200 * 1105 / kAudioRate, 2);
  EXPECT_TRUE(allSilent(s.subspan(298 + 1105))) << "the tune does not come back";
  EXPECT_FALSE(speaker.busy());
}

TEST(PcSpeakerTest, SilenceClearsTheSoundAndTheQueue) {
  PcSpeaker speaker;
  speaker.beep(400, kPitHz);
  speaker.queueTone(200, kPitHz);
  renderSamples(speaker, 100);
  speaker.silence();
  EXPECT_FALSE(speaker.busy());
  // The beep and the queued tone would have lasted two seconds together; three seconds of silence
  // show that neither comes back.
  EXPECT_TRUE(allSilent(renderSamples(speaker, 3 * kAudioRate)));
}

TEST(PcSpeakerTest, OddRequestsStayHarmless) {
  struct Case {
    const char* what;
    std::uint32_t hz;
    PitTime duration;
    bool busy;
    bool audible;
  };
  constexpr auto kMaxHz = std::numeric_limits<std::uint32_t>::max();
  // Busy and audible are separate: a rest, or a pitch above half of 11,048 Hz, takes up its time
  // in silence. A pitch too low for the timer still sounds. A duration of zero or less starts
  // nothing.
  for (const Case c : {
           Case{"a rest", 0, kPitHz, true, false},
           Case{"no time", 1000, 0, false, false},
           Case{"negative time", 1000, -kPitHz, false, false},
           Case{"above half the sample rate", 6000, kPitHz, true, false},
           Case{"the largest frequency", kMaxHz, kPitHz, true, false},
           Case{"below the timer's lowest pitch", 1, kPitHz, true, true},
           Case{"endless", 1000, kPitNever, true, true},
       }) {
    PcSpeaker speaker;
    speaker.beep(c.hz, c.duration);
    EXPECT_EQ(speaker.busy(), c.busy) << c.what;
    const auto out = renderSamples(speaker, 2000);
    EXPECT_EQ(!allSilent(out), c.audible) << c.what;
    if (c.audible) {
      EXPECT_TRUE(allSquareLevels(out)) << c.what;
    }
  }
}

TEST(PcSpeakerTest, AFullQueueRefusesFurtherTones) {
  PcSpeaker speaker;
  constexpr PitTime kTone = kPitHz / 100;
  for (std::size_t i = 0; i < PcSpeaker::kQueueCapacity; ++i) {
    ASSERT_TRUE(speaker.queueTone(400, kTone)) << i;
  }
  // Nothing has been rendered yet, so the first tone still takes up a place in the queue.
  EXPECT_FALSE(speaker.queueTone(400, kTone));
  const auto queued =
      static_cast<std::size_t>(samplesAt(static_cast<PitTime>(PcSpeaker::kQueueCapacity) * kTone));
  const auto out = renderSamples(speaker, queued + 100);
  const std::span<const std::uint8_t> s(out);
  EXPECT_TRUE(allSquareLevels(s.first(queued)));
  EXPECT_TRUE(allSilent(s.subspan(queued)));
  EXPECT_TRUE(speaker.queueTone(400, kTone)) << "room again once played";
}

// Meant for the sanitizer builds: the main line and the device thread at once.
TEST(PcSpeakerTest, MainLineAndDeviceThreadMayUseItTogether) {
  PcSpeaker speaker;
  std::atomic<bool> stop = false;
  std::thread device([&] {
    std::array<std::uint8_t, 64> out{};
    while (!stop) speaker.render(out);
  });
  for (int i = 0; i < 3000; ++i) {
    // At 200 cycles a tone lasts under two samples, so the device thread keeps taking tones while
    // this loop adds, replaces and clears them.
    speaker.queueTone(static_cast<std::uint32_t>(100 + i % 900), 200);
    if (i % 7 == 0) speaker.beep(400, 300);
    if (i % 101 == 0) speaker.silence();
    (void)speaker.busy();
  }
  stop = true;
  // The thread uses the speaker and the flag by reference and has to end before either goes away;
  // the join also leaves the last checks to a single thread.
  device.join();
  speaker.silence();
  EXPECT_TRUE(allSilent(renderSamples(speaker, 100)));
}

}  // namespace
}  // namespace wtp1::platform

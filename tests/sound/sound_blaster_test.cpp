// The card's driver: detection, what PlayWav accepts, what it plays and for how long, one sound
// at a time, and the recorded output on the virtual time line.
#include "sound/sound_blaster.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/wav_recorder.hpp"
#include "sound_test_support.hpp"

namespace wtp1::sound {
namespace {

using namespace soundtest;
using platform::kSilence;
using platform::PitTime;

// The machine time that one reset of a probed port takes. The detection test multiplies it by the
// number of probes.
constexpr PitTime kReset = platform::pitFromMicroseconds(65'536);

TEST(SoundBlasterDetectTest, ReportsThePortOnlyWithTheCardAndAnOutput) {
  struct Case {
    const char* name;
    RigSetup setup;
    std::int16_t port;
    // Probing starts at 0x210, so a card at 0x220 (544) is found on the second try, while a search
    // that finds nothing goes through all six ports and reports 255.
    int resets;  // one per port probed
  } const cases[] = {
      {"card at 0x220 after 0x210 failed", {.card = true, .device = true}, 544, 2},
      {"--no-soundblaster", {.card = false, .device = true}, 255, 6},
      {"no sound device", {.card = true, .device = false}, 255, 6},
  };
  for (const Case& c : cases) {
    SoundRig rig(c.setup);
    EXPECT_EQ(rig.soundBlaster.basePort(), 0x210) << c.name;
    const PitTime before = rig.pc.machine.now();
    EXPECT_EQ(rig.detect(), c.port) << c.name;
    // Time is virtual here, so the cost of the probes can be compared exactly.
    EXPECT_EQ(rig.pc.machine.now() - before, c.resets * kReset) << c.name;
    EXPECT_EQ(rig.soundBlaster.basePort(), static_cast<std::uint16_t>(c.port)) << c.name;
    EXPECT_EQ(rig.soundBlaster.installed(), c.port != 255) << c.name;
  }
}

TEST(SoundBlasterDetectTest, WithoutACardNothingPlaysAndStoppingDoesNothing) {
  SoundRig rig({.card = false});
  rig.file("a.wav", wavFile(ramp(500)));
  rig.detect();
  rig.play("a.wav");
  EXPECT_FALSE(rig.soundBlaster.playing());
  EXPECT_TRUE(allSilent(rig.listen(1000)));
  // With no card found this must return without harm and leave the port at 255.
  rig.soundBlaster.StopSoundDriver();
  EXPECT_EQ(rig.soundBlaster.basePort(), 255);
}

class SoundBlasterPlayTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so every test of this fixture can
  // count on a detected card.
  void SetUp() override { ASSERT_EQ(rig.detect(), 544); }
  SoundRig rig;
};

// The header's rate is never read: every file plays one sample per 1/11,048 s, so its length in
// the output is its sample count.
TEST_F(SoundBlasterPlayTest, PlaysTheSamplesUnchangedWhateverTheRate) {
  struct Case {
    std::uint32_t rate;
    std::size_t samples;
  } const cases[] = {{11'025, 300}, {22'050, 11'048}, {8'000, 1}, {44'100, 64'000}};
  // The lengths run from a single sample up to 64,000, the most that the driver reads from a file.
  for (const Case c : cases) {
    const Bytes data = ramp(c.samples, 7);
    rig.file("s.wav", wavFile(data, {.rate = c.rate}));
    rig.play("s.wav");
    // The 200 samples beyond the sound show that it ends on time and is followed by silence.
    const Bytes out = rig.listen(c.samples + 200);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << c.rate;
    EXPECT_TRUE(allSilent(std::span(out).subspan(c.samples))) << c.rate;
    EXPECT_FALSE(rig.soundBlaster.playing()) << c.rate;
  }
}

// Every file the driver refuses leaves the sound that is playing alone.
TEST_F(SoundBlasterPlayTest, RefusedFilesAreSilentAndLeaveTheSoundPlaying) {
  struct Case {
    const char* name;
    std::string fileName;  // what PlayWav is given, NUL and all
    Bytes bytes;           // written as "bad.wav"; empty: no file
  };
  const Bytes samples = ramp(100);
  const Bytes good = wavFile(samples);
  // A cut at 42 bytes leaves half of the size field at offset 40, and a cut at 10 leaves half of
  // the form type at offset 8. Names with a NUL are built with an explicit length, because a
  // string made from the bare literal would stop before it.
  const Case cases[] = {
      {"16-bit mono", "bad.wav", wavFile(samples, {.blockAlign = 2, .bits = 16})},
      {"8-bit stereo", "bad.wav", wavFile(samples, {.channels = 2, .blockAlign = 2})},
      {"16-bit stereo", "bad.wav", wavFile(samples, {.channels = 2, .blockAlign = 4, .bits = 16})},
      {"not WAVE", "bad.wav", wavFile(samples, {.form = "AVI "})},
      {"header cut before the size", "bad.wav", Bytes(good.begin(), good.begin() + 42)},
      {"shorter than the form type", "bad.wav", Bytes(good.begin(), good.begin() + 10)},
      {"empty file", "bad.wav", Bytes{}},
      {"missing file", std::string("gone.wav\0", 9), {}},
      {"empty name", std::string(1, '\0'), {}},
      {"bad DOS name", std::string("a?b.wav\0", 8), {}},
      {"folder as file", std::string("save\0", 5), {}},
  };
  const Bytes playing = ramp(5000, 3);
  rig.file("long.wav", wavFile(playing));
  for (const Case& c : cases) {
    // An empty file and a missing one both have no bytes here; the name bad.wav tells them apart,
    // so the empty file is really written.
    if (!c.bytes.empty() || c.fileName == "bad.wav") rig.file("bad.wav", c.bytes);
    rig.play("long.wav");
    // The refused call comes after 1,000 of the 5,000 samples, and the other 4,000 are heard after
    // it.
    const Bytes first = rig.listen(1000);
    rig.soundBlaster.PlayWav(c.fileName, rig.soundBuffer);
    const Bytes rest = rig.listen(4000);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), playing.begin())) << c.name;
    // The sound must go on at sample 1,000, neither cut, restarted nor shifted by the refused
    // file.
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), playing.begin() + 1000)) << c.name;
  }
}

TEST_F(SoundBlasterPlayTest, OnlyTheFormTypeAndBlockAlignAreChecked) {
  const Bytes data = ramp(50);
  // The outer tag, the channel count and the bit depth are all wrong for 8-bit mono, but the form
  // type and block align keep the values of a good file, so the sound plays.
  rig.file("x.wav", wavFile(data, {.riff = "JUNK", .channels = 2, .bits = 16}));
  rig.play("x.wav");
  const Bytes out = rig.listen(50);
  EXPECT_EQ(out, data);
}

TEST_F(SoundBlasterPlayTest, TheNameEndsAtItsNul) {
  const Bytes data = ramp(20);
  rig.file("n.wav", wavFile(data));
  rig.soundBlaster.PlayWav("n.wav", rig.soundBuffer);  // no NUL at all
  EXPECT_EQ(rig.listen(20), data);
  // The length of 10 keeps the NUL and the four characters after it in the string, and the driver
  // must ignore those four.
  rig.soundBlaster.PlayWav(std::string("n.wav\0junk", 10), rig.soundBuffer);
  EXPECT_EQ(rig.listen(20), data);
}

TEST_F(SoundBlasterPlayTest, DataBeyond64000BytesIsNeitherReadNorPlayed) {
  const Bytes data = ramp(70'000, 1);
  rig.file("big.wav", wavFile(data));
  // A marker value, so that a byte written past the 64,000 would show in the buffer.
  std::ranges::fill(rig.soundBuffer, 0xA5);
  rig.play("big.wav");
  EXPECT_EQ(rig.soundBuffer[63'999], data[63'999]);
  EXPECT_EQ(rig.soundBuffer[64'000], 0xA5) << "one read of 64,000 bytes";
  EXPECT_EQ(rig.soundBuffer[64'001], 0xA5);
  // Listens for the whole length of the file, so the 6,000 samples left out must be heard as
  // silence.
  const Bytes out = rig.listen(70'000);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 64'000, data.begin()));
  EXPECT_TRUE(allSilent(std::span(out).subspan(64'000)));
}

// A file shorter than its header says plays the samples it holds, and nothing of what the
// buffer held before (an earlier sound, or the zeros of a fresh buffer: a full-scale click).
TEST_F(SoundBlasterPlayTest, ASizeBeyondTheFilePlaysOnlyTheSamplesRead) {
  struct Case {
    std::size_t samples;
    std::uint32_t dataSize;
    std::uint8_t bufferBefore;
    std::size_t played;
  } const cases[] = {{600, 1000, 0x33, 600}, {600, 0xFFFF'FFFF, 0x33, 600},
                     {600, 0, 0x33, 0},      {600, 1000, 0x00, 600},
                     {0, 1000, 0x00, 0},     {64'000, 0xFFFF'FFFF, 0x33, 64'000}};
  // What plays is the smaller of the samples present and the size stated: 600 samples with size
  // 1,000 play 600, with size 0 none. The last case meets the limit of 64,000 with the largest
  // size the field can hold.
  for (const Case c : cases) {
    SCOPED_TRACE(::testing::Message() << c.samples << " samples, size " << c.dataSize);
    const Bytes data = ramp(c.samples, 9);
    rig.file("short.wav", wavFile(data, {.dataSize = c.dataSize}));
    // Old contents of 0x33 or zero are not silence, so playing on past the samples read would be
    // heard in the 100 samples listened to after them.
    std::ranges::fill(rig.soundBuffer, c.bufferBefore);
    rig.play("short.wav");
    const Bytes out = rig.listen(c.played + 100);
    EXPECT_TRUE(
        std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.played), data.begin()));
    EXPECT_TRUE(allSilent(std::span(out).subspan(c.played)));
  }
}

TEST_F(SoundBlasterPlayTest, ASmallerBufferHoldsWhatFits) {
  const Bytes data = ramp(3000);
  rig.file("a.wav", wavFile(data));
  // The buffer sets the limit here: 1,000 of the 3,000 samples are read and played, and the rest
  // are dropped without refusing the file.
  Bytes small(1000, 0);
  rig.soundBlaster.PlayWav(std::string("a.wav\0", 6), small);
  const Bytes out = rig.listen(1100);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1000, data.begin()));
  EXPECT_TRUE(allSilent(std::span(out).subspan(1000)));
}

TEST_F(SoundBlasterPlayTest, ASecondSoundReplacesTheFirstFromItsFirstSample) {
  const Bytes first = ramp(4000, 0);
  const Bytes second = Bytes(300, 250);
  rig.file("a.wav", wavFile(first));
  rig.file("b.wav", wavFile(second));
  rig.play("a.wav");
  // Leaves 3,877 samples of the first sound unplayed when the second one starts.
  const Bytes head = rig.listen(123);
  rig.play("b.wav");
  // Longer than the second sound's 300 samples, so a first sound that was only paused would come
  // back within this stretch.
  const Bytes out = rig.listen(1000);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), first.begin()));
  EXPECT_TRUE(std::equal(second.begin(), second.end(), out.begin()));
  EXPECT_TRUE(allSilent(std::span(out).subspan(300))) << "nothing of the first comes back";
}

TEST_F(SoundBlasterPlayTest, StoppingTheDriverCutsTheSoundAndSilencesLaterOnes) {
  rig.file("a.wav", wavFile(ramp(5000)));
  rig.play("a.wav");
  rig.listen(100);
  rig.soundBlaster.StopSoundDriver();
  EXPECT_FALSE(rig.soundBlaster.installed());
  EXPECT_TRUE(allSilent(rig.listen(1000)));
  // The file is still there and played before, so the silence now comes from the stopped driver.
  rig.play("a.wav");
  EXPECT_TRUE(allSilent(rig.listen(1000)));
  rig.soundBlaster.StopSoundDriver();  // a second stop is harmless
}

// The sound device's thread renders while the main line starts sound after sound: every sample
// heard belongs to one of the sounds or is silence.
TEST_F(SoundBlasterPlayTest, RenderingBesideTheMainLineSeesWholeSounds) {
  // Each sound is one flat level, so a sample that is neither 10, 240 nor silence must have come
  // from a mixture of states.
  rig.file("low.wav", wavFile(Bytes(2000, 10)));
  rig.file("high.wav", wavFile(Bytes(2000, 240)));
  std::atomic<bool> done = false;
  std::atomic<bool> strange = false;
  // The lambda refers to locals of the test, so the thread has to be joined before they go. It
  // only sets a flag, which the main line checks after the join.
  std::thread device([&] {
    std::array<std::uint8_t, 256> out{};
    while (!done) {
      rig.pc.mixer.render(out);
      for (const std::uint8_t v : out) {
        if (v != 10 && v != 240 && v != kSilence) strange = true;
      }
    }
  });
  // The main line never listens, so only the thread takes samples while the sounds replace each
  // other.
  for (int i = 0; i < 300; ++i) rig.play(i % 2 == 0 ? "low.wav" : "high.wav");
  // Must come before the join, because the thread's loop ends on nothing else.
  done = true;
  device.join();
  EXPECT_FALSE(strange);
}

// What the headless host records with --audio-out: the card's samples at the moments they were
// started on the virtual time line.
class AudioPump final : public platform::HostHooks {
 public:
  explicit AudioPump(platform::VirtualAudioOutput& audio) : audio_(audio) {}
  // Brings the output up to the machine's time on each turn, which is what lets samples flow into
  // the recording while the machine waits.
  void service(PitTime now) override { audio_.advanceTo(now); }

 private:
  platform::VirtualAudioOutput& audio_;
};

TEST(SoundBlasterRecordingTest, TheRecordingShowsWhichSoundPlayedWhen) {
  test::TempFolder out{"wtp1-sound"};
  const fs::path recording = out.root() / "run.wav";
  SoundRig files;  // only its folder
  const Bytes a = Bytes(1000, 40);
  const Bytes b = ramp(800, 5);
  files.file("a.wav", wavFile(a));
  files.file("b.wav", wavFile(b));

  platform::VirtualAudioOutput audio(recording);
  platform::VirtualClock clock;
  platform::Pc pc(clock, files.config(), audio);
  AudioPump pump(audio);
  // From here on every wait of the machine also advances the recording, the detection's resets
  // included.
  pc.machine.setHost(&pump);
  std::vector<std::uint8_t> buffer(kSoundBufferBytes);
  std::vector<PitTime> starts;
  {
    SoundBlaster sb(pc);
    std::int16_t port = 0;
    sb.DetectSoundBlaster(port);
    // Taken right before each PlayWav, so the later checks know the earliest moment at which the
    // sound can be heard.
    starts.push_back(pc.machine.now());
    sb.PlayWav(std::string("a.wav\0", 6), buffer);
    // Half a second is 5,524 samples, so the first sound with its 1,000 is long over when the
    // second starts.
    pc.machine.waitFor(platform::kPitHz / 2);
    starts.push_back(pc.machine.now());
    sb.PlayWav(std::string("b.wav\0", 6), buffer);
    pc.machine.waitFor(platform::kPitHz / 2);
    pc.machine.setHost(nullptr);
    // The output lives on beyond this block, so the recording has to be finished by hand before
    // the file is read.
    audio.finish();
  }
  std::ifstream in(recording, std::ios::binary);
  const Bytes wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(wav.size(), platform::kWavHeaderSize);
  const std::span<const std::uint8_t> samples = std::span(wav).subspan(platform::kWavHeaderSize);
  const auto at = [](PitTime t) { return static_cast<std::size_t>(platform::samplesAt(t)); };
  // The front end's turns fall every few milliseconds, so a sound starts within one turn.
  const auto firstHeard = [&](std::size_t from, std::uint8_t value) {
    return static_cast<std::size_t>(
        std::find(samples.begin() + static_cast<std::ptrdiff_t>(from), samples.end(), value) -
        samples.begin());
  };
  // The level 40 occurs in the first sound only and is not silence, so its first appearance marks
  // the start.
  const std::size_t aStart = firstHeard(at(starts[0]), 40);
  const std::size_t bStart = firstHeard(at(starts[1]), b[0]);
  EXPECT_TRUE(allSilent(samples.first(at(starts[0]))));
  // Ten milliseconds allow 110 samples. The search begins at the start time, so the difference
  // cannot fall below zero.
  EXPECT_LE(aStart - at(starts[0]), platform::samplesAt(platform::pitFromMilliseconds(10)));
  EXPECT_TRUE(
      std::equal(a.begin(), a.end(), samples.begin() + static_cast<std::ptrdiff_t>(aStart)));
  EXPECT_LE(bStart - at(starts[1]), platform::samplesAt(platform::pitFromMilliseconds(10)));
  EXPECT_TRUE(
      std::equal(b.begin(), b.end(), samples.begin() + static_cast<std::ptrdiff_t>(bStart)));
  EXPECT_TRUE(allSilent(samples.subspan(bStart + b.size())));
}

}  // namespace
}  // namespace wtp1::sound

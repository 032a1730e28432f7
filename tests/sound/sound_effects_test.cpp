// The numbered effects: the file of each number with the card, the speaker's beeps and tune
// without it, and lastSound.
#include "sound/sound_effects.hpp"

#include <gtest/gtest.h>

#include "sound_test_support.hpp"

namespace wtp1::sound {
namespace {

using namespace soundtest;
using platform::kAudioRate;
using platform::PitTime;

const std::size_t kBeepSamples = static_cast<std::size_t>(platform::samplesAt(kBeepLength));
// Where the k-th eighth of the tune begins; the tune is rounded to samples as a whole, not
// eighth by eighth.
std::size_t eighthStart(std::size_t k) {
  return static_cast<std::size_t>(platform::samplesAt(static_cast<PitTime>(k) * kTuneEighth));
}
// The start of a twelfth eighth is the end of the eleven that the tune has.
const std::size_t kTuneSamples = eighthStart(11);

// A sound rig that has already looked for the card, so each test can start effects at once with
// the port that was found. lastSound lives here because the player updates it and the tests
// compare it from call to call.
struct EffectRig : SoundRig {
  explicit EffectRig(RigSetup s) : SoundRig(s) { soundPort = detect(); }
  void effect(std::int16_t number) {
    PlaySoundEffect(pc, soundBlaster, soundBuffer, number, soundPort, lastSound);
  }
  std::int16_t soundPort = 0;
  std::int16_t lastSound = 0;
};

// Each file holds one level of its own, so the first sample heard names the file.
std::uint8_t levelOf(std::size_t index) {
  // Indexes 0 to 11 give 10 to 230: all fit in a byte, and none is 128, the silence level.
  return static_cast<std::uint8_t>(10 + 20 * index);
}

TEST(SoundEffectCardTest, EachNumberPlaysItsFileAndOthersAreSilent) {
  // Written out here instead of taken from the program's own table, so a changed order there makes
  // the test fail. Effect number n belongs to index n - 1.
  const char* const files[] = {"bloop.wav",   "plop.wav",     "dreiton.wav", "explode.wav",
                               "beifall.wav", "ohyeah.wav",   "feder.wav",   "okiedoke.wav",
                               "goodbye.wav", "cromwell.wav", "out.wav",     "auswahl.wav"};
  EffectRig rig({});
  ASSERT_EQ(rig.soundPort, 544);
  for (std::size_t i = 0; i < std::size(files); ++i) {
    rig.file(files[i], wavFile(Bytes(50, levelOf(i))));
  }
  for (std::int16_t number = 1; number <= 12; ++number) {
    rig.effect(number);
    EXPECT_EQ(rig.lastSound, number);
    // Ten samples more than the file holds, to show that the sound stops by itself and leaves
    // nothing over for the next number.
    const Bytes out = rig.listen(60);
    EXPECT_EQ(out[0], levelOf(static_cast<std::size_t>(number - 1))) << number;
    EXPECT_TRUE(allSilent(std::span(out).subspan(50))) << number;
  }
  for (const std::int16_t other : {0, 13, -1, 255}) {
    rig.effect(other);
    EXPECT_EQ(rig.lastSound, other) << "with the card lastSound keeps every number";
    EXPECT_TRUE(allSilent(rig.listen(100))) << other;
  }
  EXPECT_FALSE(rig.pc.speaker.busy()) << "the speaker stays quiet beside the card";
}

TEST(SoundEffectCardTest, AMissingFileLeavesTheGameGoingSilently) {
  EffectRig rig({});
  // Effect 2 finds a file that breaks off after its first tag, while 1 and 9 were given no file;
  // both cases have to end in silence.
  rig.file("plop.wav", Bytes{'R', 'I', 'F', 'F'});
  for (const std::int16_t number : {1, 2, 9}) {
    rig.effect(number);
    EXPECT_EQ(rig.lastSound, number);
    EXPECT_TRUE(allSilent(rig.listen(500))) << number;
  }
}

// The two effects that speak have English recordings beside the German; the others have none.
TEST(SoundEffectCardTest, EnglishPlaysTheEnglishRecordingWhereTheFolderHoldsIt) {
  // The levels tell the recordings apart: 10 and 20 are German, 30 and 40 English. English without
  // its own files falls back to the German ones, and German ignores English files that are
  // present.
  struct Case {
    platform::Language language;
    bool englishFiles;
    std::uint8_t goodbye, auswahl;  // the level heard
  } const cases[] = {
      {platform::Language::english, true, 30, 40},
      {platform::Language::english, false, 10, 20},
      {platform::Language::german, true, 10, 20},
  };
  for (const Case& c : cases) {
    EffectRig rig({.language = c.language});
    rig.file("goodbye.wav", wavFile(Bytes(50, 10)));
    rig.file("auswahl.wav", wavFile(Bytes(50, 20)));
    rig.file("bloop.wav", wavFile(Bytes(50, 50)));
    if (c.englishFiles) {
      rig.file("goodb_en.wav", wavFile(Bytes(50, 30)));
      rig.file("auswa_en.wav", wavFile(Bytes(50, 40)));
    }
    // bloop.wav has no English counterpart and must give 50 in each case. Its level is spelled as
    // a uint8_t because the pairs in the list must all have the same type.
    for (const auto [number, level] :
         {std::pair{effect::kGoodbye, c.goodbye}, std::pair{effect::kAuswahl, c.auswahl},
          std::pair{effect::kBloop, std::uint8_t{50}}}) {
      rig.effect(number);
      EXPECT_EQ(rig.listen(60)[0], level) << number << " English files: " << c.englishFiles;
    }
  }
}

// Without the card, numbers above 5 are stored as 5, so effect 6 beeps at 5 * 200 = 1000 Hz and
// not at 1200. Zero and negative numbers are stored as they are and stay silent. Number 5 itself
// is left out because it plays the tune.
TEST(SoundEffectSpeakerTest, BeepsAtLastSoundTimes200HzForHalfATick) {
  struct Case {
    std::int16_t number;
    double hz;  // 0: silent
    std::int16_t lastSound;
  } const cases[] = {{1, 200, 1},    {2, 400, 2},  {3, 600, 3},   {4, 800, 4},
                     {6, 1000, 5},   {9, 1000, 5}, {12, 1000, 5}, {13, 1000, 5},
                     {300, 1000, 5}, {0, 0, 0},    {-4, 0, -4}};
  for (const Case c : cases) {
    EffectRig rig({.card = false});
    const PitTime before = rig.pc.machine.now();
    rig.effect(c.number);
    EXPECT_EQ(rig.pc.machine.now(), before) << "the call does not wait";
    EXPECT_EQ(rig.lastSound, c.lastSound) << c.number;
    const Bytes out = rig.listen(kBeepSamples + 500);
    const auto beep = std::span(out).first(kBeepSamples);
    if (c.hz == 0) {
      EXPECT_TRUE(allSilent(out)) << c.number;
      continue;
    }
    // The second term is the error of two whole cycles in so short a window, about 73 Hz. At 1000
    // Hz the margin comes to some 93 Hz, still less than half of the 200 Hz between neighbouring
    // beeps.
    EXPECT_NEAR(squareHz(beep), c.hz, c.hz * 0.02 + 2 * kAudioRate / double(kBeepSamples))
        << c.number;
    EXPECT_FALSE(allSilent(beep.last(10))) << "sounds to the end of its half tick";
    // One sample at the boundary is left unchecked, so rounding there cannot fail the test.
    EXPECT_TRUE(allSilent(std::span(out).subspan(kBeepSamples + 1))) << c.number;
  }
}

// Splits the output into eighths and measures each one's pitch.
std::vector<double> eighthPitches(std::span<const std::uint8_t> out, std::size_t count) {
  std::vector<double> hz;
  for (std::size_t k = 0; k < count; ++k) {
    // Skip the edges of each eighth, where the neighbours' changes would be counted.
    const auto part = out.subspan(eighthStart(k) + 20, eighthStart(k + 1) - eighthStart(k) - 40);
    // A rest is reported as exactly 0, without trying to measure a pitch in silence.
    hz.push_back(allSilent(part) ? 0.0 : squareHz(part));
  }
  return hz;
}

TEST(SoundEffectSpeakerTest, EffectFiveQueuesTheTuneAndReturnsAtOnce) {
  EffectRig rig({.card = false});
  const PitTime before = rig.pc.machine.now();
  rig.effect(5);
  EXPECT_EQ(rig.pc.machine.now(), before);
  EXPECT_EQ(rig.lastSound, 5);
  EXPECT_TRUE(rig.pc.speaker.busy()) << "the tune plays on after the call";

  const std::size_t tuneSamples = kTuneSamples;
  EXPECT_NEAR(tuneSamples / double(kAudioRate), 2.75, 0.01);
  const Bytes out = rig.listen(tuneSamples + 2000);
  // The zeros are the rests in the fourth and sixth eighths. The other pitches are those of notes
  // 35, 30, 33 and 34 in the table test at the end.
  const double expected[] = {467, 352, 418, 0, 418, 0, 418, 440, 440, 467, 467};
  const std::vector<double> heard = eighthPitches(out, 11);
  for (std::size_t k = 0; k < 11; ++k) {
    // For 418 and 440 Hz the margins are about 5 Hz each, so neighbouring notes cannot be mistaken
    // for one another. For a rest only 1 Hz remains.
    EXPECT_NEAR(heard[k], expected[k], expected[k] * 0.01 + 1.0) << "eighth " << k + 1;
  }
  // Legato: the notes join without a gap; the tune ends with its last eighth.
  const auto lastNotes = std::span(out).subspan(eighthStart(6), kTuneSamples - eighthStart(6));
  std::size_t longestRest = 0;
  std::size_t rest = 0;
  for (const std::uint8_t v : lastNotes) {
    // Counts silent samples in a row and starts again at each sounding one. The span begins after
    // the last rest, so even a single silent sample between two notes fails the test.
    rest = v == platform::kSilence ? rest + 1 : 0;
    longestRest = std::max(longestRest, rest);
  }
  EXPECT_EQ(longestRest, 0u);
  EXPECT_TRUE(allSilent(std::span(out).subspan(tuneSamples + 2)));
  EXPECT_FALSE(allSilent(std::span(out).subspan(tuneSamples - 20, 20)));
}

TEST(SoundEffectSpeakerTest, ABeepWaitsForTheTuneInsteadOfCuttingIt) {
  EffectRig rig({.card = false});
  rig.effect(5);
  rig.effect(2);
  const std::size_t tuneSamples = kTuneSamples;
  // The beep is queued behind the tune, so the output has to cover both lengths, one after the
  // other.
  const Bytes out = rig.listen(tuneSamples + kBeepSamples + 500);
  EXPECT_NEAR(eighthPitches(out, 11)[10], 467, 6) << "the tune plays to its end";
  // Five samples are cut from each end of the beep, which keeps the tune's last note and the
  // silence afterwards out of the measurement.
  EXPECT_NEAR(squareHz(std::span(out).subspan(tuneSamples + 5, kBeepSamples - 10)), 400, 20);
  EXPECT_EQ(rig.lastSound, 2);
}

TEST(SoundEffectSpeakerTest, WithNoSoundDeviceEverythingIsSilentAndTheGameGoesOn) {
  EffectRig rig({.card = true, .device = false});
  EXPECT_EQ(rig.soundPort, 255);
  // Ends with 13 on purpose: lastSound then reads 5, the speaker's upper limit, where the card
  // would have kept 13.
  for (const std::int16_t number : {5, 1, 9, 5, 13}) {
    const PitTime before = rig.pc.machine.now();
    rig.effect(number);
    EXPECT_EQ(rig.pc.machine.now(), before) << number;
  }
  EXPECT_EQ(rig.lastSound, 5);
  // Nothing listens between these calls, so a full queue must neither block the caller nor keep
  // lastSound from being updated.
  for (int i = 0; i < 200; ++i) rig.effect(2);  // far more than the speaker queues
  EXPECT_EQ(rig.lastSound, 2);
}

// Notes run from 1 to 84, and anything outside gives 0 for both values. Twelve notes up halve the
// divisor: 18078 for note 1, 9039 for note 13. The frequency is the timer clock divided by the
// divisor, rounded to the nearest: 1,193,182 / 9642 = 123.7, so 124.
TEST(SoundEffectTableTest, NotesOfThePlayersScale) {
  struct Case {
    int note;
    std::uint16_t divisor;
    std::uint32_t hz;
  } const cases[] = {{35, 2555, 467}, {30, 3389, 352}, {33, 2854, 418}, {34, 2711, 440},
                     {1, 18078, 66},  {12, 9642, 124}, {13, 9039, 132}, {84, 150, 7955},
                     {0, 0, 0},       {85, 0, 0},      {-1, 0, 0}};
  for (const Case c : cases) {
    EXPECT_EQ(NoteDivisor(c.note), c.divisor) << c.note;
    EXPECT_EQ(NoteFrequency(c.note), c.hz) << c.note;
  }
}

}  // namespace
}  // namespace wtp1::sound

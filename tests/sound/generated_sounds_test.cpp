// The twelve sound files the build puts into the game folder: the header the driver reads, a
// length that fits the moment, and a sound that fits the name; and one of them through the
// driver.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "sound/sound_effects.hpp"
#include "sound_test_support.hpp"
#include "wavgen/sounds.hpp"

namespace wtp1::sound {
namespace {

using namespace soundtest;

// The rate in the files' headers, used for pitch as generated. The card plays at 11,048 instead,
// which is why the lengths further down are divided by kAudioRate.
constexpr double kFileRate = 11'025;

Bytes readGameFile(std::string_view name) {
  // A file that is missing gives empty bytes, which the size assertions in the tests turn into a
  // failure before any header field is read.
  std::ifstream in(fs::path(WTP1_GAME_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le(const Bytes& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  // Runs from the highest byte down, so i must be signed to pass zero. The bytes 11 2B 00 00 (hex)
  // give 0x2B11, which is 11,025.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

std::string tag(const Bytes& b, std::size_t at) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

std::span<const std::uint8_t> samplesOf(const Bytes& wav) {
  // The result points into wav, which must outlive it. The file must have its 44 header bytes and
  // hold as many samples as the header states.
  return std::span(wav).subspan(44, le(wav, 40, 4));
}

// Zero crossings a second around the silence level: twice the pitch of a plain tone.
double crossingsPerSecond(std::span<const std::uint8_t> s) {
  int n = 0;
  // A sample of exactly 128 counts as the upper side. A 440 Hz tone changes sides 880 times a
  // second, so callers halve the result; s must not be empty.
  for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 128) != (s[i] < 128) ? 1 : 0;
  return n * kFileRate / static_cast<double>(s.size());
}

// The twelve effects in the order of their numbers, then the two spoken ones in English.
TEST(GeneratedSoundsTest, TheGeneratorMakesEveryFileTheGamePlays) {
  const auto& recipes = wavgen::soundRecipes();
  ASSERT_EQ(recipes.size(), kSoundEffectFiles.size() + 2);
  for (std::size_t i = 0; i < kSoundEffectFiles.size(); ++i) {
    EXPECT_EQ(recipes[i].file, kSoundEffectFiles[i]);
  }
  EXPECT_EQ(recipes[12].file, "goodb_en.wav");
  EXPECT_EQ(recipes[13].file, "auswa_en.wav");
}

TEST(GeneratedSoundsTest, EachFileHasTheCanonicalHeaderAndFitsItsMoment) {
  struct Case {
    std::string_view file;
    double minSeconds, maxSeconds;
  } const cases[] = {
      {"bloop.wav", 0.05, 0.6},   {"plop.wav", 0.01, 0.1},    {"dreiton.wav", 0.3, 1.2},
      {"explode.wav", 0.5, 2.0},  {"beifall.wav", 1.7, 2.3},  {"ohyeah.wav", 0.4, 1.6},
      {"feder.wav", 0.3, 1.2},    {"okiedoke.wav", 0.4, 1.6}, {"goodbye.wav", 1.5, 2.0},
      {"cromwell.wav", 0.4, 1.5}, {"out.wav", 0.2, 1.2},      {"auswahl.wav", 0.2, 1.6},
      {"goodb_en.wav", 1.0, 2.0}, {"auswa_en.wav", 0.2, 1.6},
  };
  for (const Case& c : cases) {
    const Bytes wav = readGameFile(c.file);
    ASSERT_GT(wav.size(), 44u) << c.file << " is missing from " << WTP1_GAME_DIR;
    EXPECT_EQ(tag(wav, 0), "RIFF") << c.file;
    EXPECT_EQ(le(wav, 4, 4), wav.size() - 8) << c.file;
    EXPECT_EQ(tag(wav, 8), "WAVE") << c.file;
    EXPECT_EQ(tag(wav, 12), "fmt ") << c.file;
    EXPECT_EQ(le(wav, 16, 4), 16u) << c.file;
    EXPECT_EQ(le(wav, 20, 2), 1u) << c.file << ": PCM";
    EXPECT_EQ(le(wav, 22, 2), 1u) << c.file << ": mono";
    EXPECT_EQ(le(wav, 24, 4), 11'025u) << c.file;
    EXPECT_EQ(le(wav, 28, 4), 11'025u) << c.file;
    EXPECT_EQ(le(wav, 32, 2), 1u) << c.file << ": block align";
    EXPECT_EQ(le(wav, 34, 2), 8u) << c.file;
    EXPECT_EQ(tag(wav, 36), "data") << c.file;
    const std::uint32_t size = le(wav, 40, 4);
    EXPECT_EQ(44 + size + (size & 1), wav.size()) << c.file;
    EXPECT_LE(size, kMaxSoundBytes) << c.file;
    // At the rate the card plays them.
    const double seconds = size / static_cast<double>(platform::kAudioRate);
    EXPECT_GE(seconds, c.minSeconds) << c.file;
    EXPECT_LE(seconds, c.maxSeconds) << c.file;
    const auto s = samplesOf(wav);
    const auto [low, high] = std::ranges::minmax(s);
    EXPECT_GT(high - low, 150) << c.file << " is loud enough to hear";
    EXPECT_LE(std::abs(s.front() - 128), 8) << c.file << " starts without a click";
    EXPECT_LE(std::abs(s.back() - 128), 8) << c.file << " ends without a click";
  }
}

TEST(GeneratedSoundsTest, DreitonRisesInThreeTones) {
  const Bytes wav = readGameFile("dreiton.wav");
  ASSERT_GT(wav.size(), 44u);
  const auto s = samplesOf(wav);
  const std::size_t third = s.size() / 3;
  double previous = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    // The steady middle of each tone.
    const double pitch = crossingsPerSecond(s.subspan(k * third + third / 8, third / 2)) / 2;
    // Each tone must be more than a tenth higher than the one before; the first only has to be
    // above zero.
    EXPECT_GT(pitch, previous * 1.1) << "tone " << k + 1;
    previous = pitch;
  }
}

TEST(GeneratedSoundsTest, TheBuzzerIsLowAndTheApplauseIsNoise) {
  const Bytes out = readGameFile("out.wav");
  const Bytes applause = readGameFile("beifall.wav");
  ASSERT_GT(out.size(), 44u);
  ASSERT_GT(applause.size(), 44u);
  // The limit of 250 Hz stands for 500 crossings a second, and the 1,000 for the noise below for
  // 2,000.
  EXPECT_LT(crossingsPerSecond(samplesOf(out)) / 2, 250);
  EXPECT_GT(crossingsPerSecond(samplesOf(applause)) / 2, 1000);
}

// The driver plays a generated file sample for sample, 11,048 of them a second.
// The English goodbye played in the German one's place: the card plays whatever file stands
// under the effect's name.
TEST(GeneratedSoundsTest, TheGoodbyePlaysThroughTheCardWithinTheExitsTwoSeconds) {
  for (const char* file : {"goodbye.wav", "goodb_en.wav"}) {
    SoundRig rig;
    const Bytes wav = readGameFile(file);
    ASSERT_GT(wav.size(), 44u) << file;
    rig.file("goodbye.wav", wav);
    ASSERT_EQ(rig.detect(), 544);
    std::int16_t lastSound = 0;
    PlaySoundEffect(rig.pc, rig.soundBlaster, rig.soundBuffer, effect::kGoodbye, 544, lastSound);
    EXPECT_EQ(lastSound, 9);
    const auto samples = samplesOf(wav);
    const Bytes heard = rig.listen(2 * platform::kAudioRate);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), heard.begin())) << file;
    EXPECT_TRUE(allSilent(std::span(heard).subspan(samples.size()))) << file;
  }
}

}  // namespace
}  // namespace wtp1::sound

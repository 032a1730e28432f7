// The generator's own pieces: reading the synthesizer's WAV output, resampling it, trimming it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sound_test_support.hpp"
#include "wavgen/dsp.hpp"
#include "wavgen/generate.hpp"
#include "wavgen/sounds.hpp"
#include "wavgen/wav_file.hpp"

namespace wtp1::wavgen {
namespace {

using sound::soundtest::Bytes;
using sound::soundtest::put16;
using sound::soundtest::put32;
using sound::soundtest::putTag;

// One RIFF chunk for a test file. A size apart from the body lets a header claim a length its data
// does not have, as an open-ended pipe does.
struct Chunk {
  std::string tag;
  Bytes body;
  std::optional<std::uint32_t> size = std::nullopt;  // default: the body's
};

// Strings the chunks together in the order given, which the cases use to put the data before its
// format. The size field after the RIFF tag is left at 0 in every file, so a reader that trusted
// it would fail the good cases too.
Bytes riff(const std::vector<Chunk>& chunks, std::string_view form = "WAVE") {
  Bytes b;
  putTag(b, "RIFF");
  put32(b, 0);
  putTag(b, form);
  for (const Chunk& c : chunks) {
    putTag(b, c.tag);
    put32(b, c.size.value_or(static_cast<std::uint32_t>(c.body.size())));
    b.insert(b.end(), c.body.begin(), c.body.end());
    // RIFF chunks start on even offsets, so an odd body gets a pad byte its size does not count. A
    // chunk with a made-up size gets none and ends with its body.
    if (c.body.size() % 2 == 1 && !c.size) b.push_back(0);
  }
  return b;
}

// The 16-byte body of a fmt chunk; code 1 is integer PCM and 3 is float. Multiplying before
// dividing keeps the sums whole: stereo 16-bit at 22,050 Hz gives 88,200 bytes a second and blocks
// of 4.
Bytes format(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
             std::uint16_t code = 1) {
  Bytes b;
  put16(b, code);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * channels * bits / 8);
  put16(b, static_cast<std::uint16_t>(channels * bits / 8));
  put16(b, bits);
  return b;
}

// Signed 16-bit samples, low byte first: -32768 becomes 0x8000 and is stored as 00 80.
Bytes words(std::initializer_list<int> values) {
  Bytes b;
  for (const int v : values) put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  return b;
}

// A case without samples is one the decoder must refuse. Full scale is 32768 for 16 bits, so 16384
// reads as 0.5, and the stereo pair 16384 and 0 averages to 0.25. Bytes are centred on 128: 192
// gives 64 / 128 = 0.5.
TEST(WavgenReadTest, ReadsWhatASynthesizerWrites) {
  struct Case {
    const char* name;
    Bytes file;
    std::optional<std::vector<float>> samples;
    std::uint32_t rate = 22'050;
  };
  const Case cases[] = {
      {"16-bit mono", riff({{"fmt ", format(1, 22'050, 16)}, {"data", words({16384, -32768})}}),
       std::vector<float>{0.5F, -1.0F}},
      {"16-bit stereo averaged",
       riff({{"fmt ", format(2, 22'050, 16)}, {"data", words({16384, 0, -16384, -16384})}}),
       std::vector<float>{0.25F, -0.5F}},
      {"8-bit with an odd chunk before",
       riff({{"LIST", Bytes{1, 2, 3}}, {"fmt ", format(1, 8'000, 8)}, {"data", Bytes{192, 64}}}),
       std::vector<float>{0.5F, -0.5F}, 8'000},
      {"size left open by a pipe",
       riff({{"fmt ", format(1, 22'050, 16)}, {"data", words({8192, 8192, 8192}), 0xFFFF'FFFF}}),
       std::vector<float>{0.25F, 0.25F, 0.25F}},
      {"half a sample at the end",
       [] {
         // The data size stands at offset 40: 12 bytes of RIFF header, 24 of fmt chunk and 4 of
         // data tag. Raising it from 2 to 3 makes the added byte count as data, half a sample that
         // has to be dropped.
         Bytes f = riff({{"fmt ", format(1, 22'050, 16)}, {"data", words({8192})}});
         f.push_back(7);
         f[40] = 3;
         return f;
       }(),
       std::vector<float>{0.25F}},
      {"no fmt before the data", riff({{"data", words({1})}, {"fmt ", format(1, 22'050, 16)}}),
       std::nullopt},
      {"float samples", riff({{"fmt ", format(1, 22'050, 32, 3)}, {"data", Bytes(8, 0)}}),
       std::nullopt},
      {"24-bit", riff({{"fmt ", format(1, 22'050, 24)}, {"data", Bytes(6, 0)}}), std::nullopt},
      {"not WAVE", riff({{"fmt ", format(1, 22'050, 16)}, {"data", words({1})}}, "AVI "),
       std::nullopt},
      {"no data chunk", riff({{"fmt ", format(1, 22'050, 16)}}), std::nullopt},
      {"cut inside the header", Bytes{'R', 'I', 'F', 'F', 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PcmSound> sound = decodePcmWav(c.file);
    ASSERT_EQ(sound.has_value(), c.samples.has_value()) << c.name;
    if (!sound) continue;
    EXPECT_EQ(sound->rate, c.rate) << c.name;
    // Exact comparison of floats works because every expected level is a fraction over a power of
    // two.
    EXPECT_EQ(sound->samples, *c.samples) << c.name;
  }
}

// Odd lengths need a pad byte in the file, so 501 samples take 502 bytes after the header, yet
// only 501 may come back. Steps of 7 wrap through all 256 byte values in the longest case, so each
// level must survive the trip through float.
TEST(WavgenWriteTest, TheWrittenFileReadsBackWithItsPadding) {
  for (const std::size_t n : {0u, 1u, 2u, 501u}) {
    Bytes samples(n);
    for (std::size_t i = 0; i < n; ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes wav = encodeWav8(samples);
    EXPECT_EQ(wav.size(), kHeaderBytes + n + n % 2) << n;
    const std::optional<PcmSound> back = decodePcmWav(wav);
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(back->rate, kSoundRate);
    EXPECT_EQ(toUnsigned8(back->samples), samples) << n;
  }
}

// Silence is 128, and NaN must land there too, since converting it straight to an integer is
// undefined in C++.
TEST(WavgenWriteTest, LevelsAreClippedToTheByte) {
  const std::vector<float> levels = {0.0F, 1.0F, -1.0F, 3.0F, -3.0F, NAN};
  EXPECT_EQ(toUnsigned8(levels), (Bytes{128, 255, 0, 255, 0, 128}));
}

// A sine with a peak of 0.8, which gives an RMS level of 0.8 / sqrt(2), about 0.57, for the
// resampling test to compare with.
std::vector<float> tone(double hz, double seconds, std::uint32_t rate) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * hz * i / rate));
  }
  return out;
}

double rms(std::span<const float> s) {
  double sum = 0;
  for (const float v : s) sum += double(v) * v;
  return std::sqrt(sum / static_cast<double>(s.size()));
}

// Sign changes, two per cycle of a tone. Zero counts as positive, so -1, 0, 1 is one crossing and
// not two.
int crossings(std::span<const float> s) {
  int n = 0;
  for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
  return n;
}

// Down to the sound rate a tone keeps its pitch and length, and what the new rate cannot hold is
// filtered out instead of folding back as a false tone.
TEST(WavgenResampleTest, KeepsPitchAndLengthAndDropsWhatTheRateCannotHold) {
  // The rate is that of the input. Both dropped tones lie below half their own input rate, 7000 Hz
  // under 11,025 and 9000 Hz under 22,050, so the input holds them properly and only the new rate
  // rules them out.
  struct Case {
    std::uint32_t rate;
    double hz;
    bool kept;
  } const cases[] = {{22'050, 1000, true}, {16'000, 440, true},   {11'025, 3000, true},
                     {8'000, 440, true},   {22'050, 7000, false}, {44'100, 9000, false}};
  for (const Case c : cases) {
    const std::vector<float> out = resample({c.rate, tone(c.hz, 1.0, c.rate)}, kSoundRate);
    EXPECT_NEAR(static_cast<double>(out.size()), kSoundRate, 2) << c.rate << " " << c.hz;
    // The first and last 500 samples are left out, because near the ends a filter has only part of
    // the input it spans and the level there differs.
    const auto middle = std::span(out).subspan(500, out.size() - 1000);
    if (c.kept) {
      EXPECT_NEAR(rms(middle), 0.8 / std::sqrt(2.0), 0.06) << c.rate << " " << c.hz;
      // Half the crossings are the cycles, and dividing them by the length in seconds gives the
      // pitch.
      EXPECT_NEAR(crossings(middle) / 2.0 / (middle.size() / double(kSoundRate)), c.hz, c.hz * 0.01)
          << c.rate << " " << c.hz;
    } else {
      EXPECT_LT(rms(middle), 0.05) << c.rate << " " << c.hz;
    }
  }
}

// With a threshold of 0.1 and a margin of 1, the first case is loud at 3 and 5, so 2 to 6 are
// kept, the quiet sample between them included. A margin of 5 stops at the ends of the input, and
// input with nothing loud gives an empty result.
TEST(WavgenTrimTest, KeepsTheLoudPartWithItsMargins) {
  struct Case {
    std::vector<float> in;
    std::size_t margin;
    std::vector<float> out;
  } const cases[] = {
      {{0, 0, 0, 0.5F, 0, 0.5F, 0, 0, 0}, 1, {0, 0.5F, 0, 0.5F, 0}},
      {{0.5F, 0, 0}, 5, {0.5F, 0, 0}},
      {{0, 0.01F, 0}, 1, {}},
      {{}, 1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(trimSilence(c.in, 0.1F, c.margin), c.out);
}

// A build without a working synthesizer still gets every spoken sound, as its stand-in.
TEST(WavgenSpeechTest, WithoutTheSynthesizerTheSpokenSoundsGetStandIns) {
  test::TempFolder work{"wtp1-sound"};
  // Three ways to have no speech: no synthesizer at all, a path that cannot be run, and a command
  // that runs but reports failure.
  const std::optional<std::string> synthesizers[] = {std::nullopt, "/nonexistent/espeak-ng",
                                                     "false"};
  for (const std::optional<std::string>& synthesizer : synthesizers) {
    for (const SoundRecipe& recipe : soundRecipes()) {
      if (!recipe.speech) continue;
      const Generated sound = generateSound(recipe, synthesizer, work.root());
      EXPECT_FALSE(sound.spoken) << recipe.file;
      const std::optional<PcmSound> back = decodePcmWav(sound.wav);
      ASSERT_TRUE(back) << recipe.file;
      EXPECT_GT(back->samples.size(), kSoundRate / 4) << recipe.file;
      EXPECT_LE(back->samples.size(), recipe.longestSeconds * kSoundRate) << recipe.file;
      EXPECT_GT(rms(back->samples), 0.05) << recipe.file;
    }
  }
}

}  // namespace
}  // namespace wtp1::wavgen

/*
 * Turns one recipe into WAV bytes. With a synthesizer, spoken tries the phrase at rising speed
 * until it fits; an empty result means failure and sends generateSound to the recipe's own
 * function. Both paths end in the same length cap, 8-bit conversion and encoding.
 */
#include "wavgen/generate.hpp"

#include <cmath>

#include "wavgen/dsp.hpp"
#include "wavgen/speech.hpp"
#include "wavgen/wav_file.hpp"

namespace wtp1::wavgen {

namespace {

constexpr float kSpeechPeak = 0.9F;
constexpr float kQuiet = 0.02F;
constexpr int kAttempts = 4;

std::size_t samplesFor(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kSoundRate));
}

// Trimming comes before normalize, so kQuiet is measured on the synthesizer's own level. The 5 ms
// fades are shorter than the 10 ms margin, which spares the first and last loud samples where that
// margin exists.
std::vector<float> prepareSpeech(const PcmSound& pcm) {
  std::vector<float> levels = trimSilence(resample(pcm, kSoundRate), kQuiet, samplesFor(0.01));
  normalize(levels, kSpeechPeak);
  fadeEdges(levels, samplesFor(0.005));
  return levels;
}

// Said faster until the phrase fits its time; empty when the synthesizer does not answer.
std::vector<float> spoken(const SoundRecipe& recipe, const std::string& synthesizer,
                          const std::filesystem::path& workFolder) {
  const std::size_t longest = samplesFor(recipe.longestSeconds);
  int wordsPerMinute = recipe.speech->wordsPerMinute;
  std::vector<float> levels;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::optional<PcmSound> pcm =
        speak(synthesizer, *recipe.speech, wordsPerMinute, workFolder);
    if (!pcm) return {};
    levels = prepareSpeech(*pcm);
    if (levels.size() <= longest) return levels;
    const double tooLong = static_cast<double>(levels.size()) / static_cast<double>(longest);
    // At 140 words a minute, 1.8 s against 1.5 s allowed gives ceil(140 * 1.2 * 1.05) = 177 for
    // the next attempt.
    wordsPerMinute = static_cast<int>(std::ceil(wordsPerMinute * tooLong * 1.05));
  }
  // Still too long after the last attempt: the phrase is cut, and a longer fade softens the cut.
  levels.resize(longest);
  fadeEdges(levels, samplesFor(0.02));
  return levels;
}

}  // namespace

Generated generateSound(const SoundRecipe& recipe, const std::optional<std::string>& synthesizer,
                        const std::filesystem::path& workFolder) {
  Generated out;
  std::vector<float> levels;
  if (recipe.speech && synthesizer) levels = spoken(recipe, *synthesizer, workFolder);
  out.spoken = recipe.speech && !levels.empty();
  if (levels.empty()) levels = recipe.synthesize();
  if (levels.size() > kMaxSamples) levels.resize(kMaxSamples);
  out.wav = encodeWav8(toUnsigned8(levels));
  return out;
}

}  // namespace wtp1::wavgen

/*
 * Changes float sample buffers between decoding and encoding. resample runs lowPass over the input
 * and then interpolates, trimSilence returns a shortened copy, and normalize and fadeEdges work in
 * place. No state is shared, so the order is the caller's choice, but it matters: a fade after
 * normalize can lower the peak again.
 */
#include "wavgen/dsp.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wtp1::wavgen {

namespace {

constexpr int kHalfTaps = 24;

std::vector<float> lowPass(std::span<const float> in, double cutoff) {
  // cutoff: a fraction of the sample rate, below 0.5.
  std::vector<double> taps(2 * kHalfTaps + 1);
  double sum = 0.0;
  for (int k = -kHalfTaps; k <= kHalfTaps; ++k) {
    const double x = 2.0 * cutoff * k;
    // The centre tap would be 0/0; 1 is the limit of the curve there.
    const double sinc = k == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * k / (kHalfTaps + 1));
    taps[static_cast<std::size_t>(k + kHalfTaps)] = sinc * window;
    sum += sinc * window;
  }
  std::vector<float> out(in.size());
  const auto n = static_cast<std::ptrdiff_t>(in.size());
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    double acc = 0.0;
    for (std::ptrdiff_t k = -kHalfTaps; k <= kHalfTaps; ++k) {
      const std::ptrdiff_t j = i + k;
      if (j >= 0 && j < n) acc += taps[static_cast<std::size_t>(k + kHalfTaps)] * in[j];
    }
    // Dividing by the sum of the taps gives a steady level a gain of 1, except near the ends,
    // where missing neighbours count as zero.
    out[static_cast<std::size_t>(i)] = static_cast<float>(acc / sum);
  }
  return out;
}

}  // namespace

std::vector<float> resample(const PcmSound& sound, std::uint32_t targetRate) {
  // Empty input has to leave here, as size() - 1 below would wrap around.
  if (sound.rate == 0 || targetRate == 0 || sound.samples.empty()) return {};
  if (sound.rate == targetRate) return sound.samples;
  const double ratio = static_cast<double>(sound.rate) / targetRate;
  // From 22050 to 11025 the ratio is 2 and the cutoff 0.225 of the input rate, 4961 Hz, under the
  // new limit of 5512.5 Hz. Going up, min holds it at 0.45.
  const std::vector<float> filtered = lowPass(sound.samples, 0.45 * std::min(1.0, 1.0 / ratio));
  // Counts the positions inside the input: 100 samples at ratio 2 give floor(99 / 2) + 1 = 50, the
  // last read at 98.
  const auto count =
      static_cast<std::size_t>(std::floor(static_cast<double>(filtered.size() - 1) / ratio)) + 1;
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double pos = static_cast<double>(i) * ratio;
    const auto j = static_cast<std::size_t>(pos);
    const double frac = pos - static_cast<double>(j);
    const float next = j + 1 < filtered.size() ? filtered[j + 1] : filtered[j];
    out[i] = static_cast<float>(filtered[j] * (1.0 - frac) + next * frac);
  }
  return out;
}

std::vector<float> trimSilence(std::span<const float> samples, float threshold,
                               std::size_t margin) {
  const auto loud = [threshold](float v) { return std::abs(v) >= threshold; };
  const auto first = std::ranges::find_if(samples, loud);
  if (first == samples.end()) return {};
  // base() points one past the loud sample found from the back, so last is an exclusive end.
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  const auto begin = static_cast<std::size_t>(first - samples.begin());
  const auto end = static_cast<std::size_t>(last - samples.begin());
  const std::size_t from = begin > margin ? begin - margin : 0;
  const std::size_t to = std::min(samples.size(), end + margin);
  return {samples.begin() + static_cast<std::ptrdiff_t>(from),
          samples.begin() + static_cast<std::ptrdiff_t>(to)};
}

void normalize(std::span<float> samples, float peak) {
  float loudest = 0.0F;
  for (const float v : samples) loudest = std::max(loudest, std::abs(v));
  if (loudest == 0.0F) return;
  for (float& v : samples) v *= peak / loudest;
}

void fadeEdges(std::span<float> samples, std::size_t fadeSamples) {
  // Half the length at most, so the two fades never overlap. When n is 0 the loop, and its
  // division by n, is skipped.
  const std::size_t n = std::min(fadeSamples, samples.size() / 2);
  for (std::size_t i = 0; i < n; ++i) {
    const float gain = static_cast<float>(i) / static_cast<float>(n);
    samples[i] *= gain;
    samples[samples.size() - 1 - i] *= gain;
  }
}

}  // namespace wtp1::wavgen

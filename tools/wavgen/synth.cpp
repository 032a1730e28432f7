/*
 * Computes the sounds sample by sample from sines, harmonics and seeded noise. A typical sound
 * sizes its buffer, steps a Phase by the current frequency, shapes the wave with envelope or a
 * decay, and passes the buffer to finish for edge fades and a common peak. The add functions mix
 * notes or claps into a shared buffer instead, so these may overlap. Levels before finish are
 * relative and may exceed 1.0.
 */
#include "wavgen/synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "wavgen/dsp.hpp"
#include "wavgen/wav_file.hpp"

namespace wtp1::wavgen {

namespace {

constexpr double kRate = kSoundRate;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kPeak = 0.85F;

std::size_t samplesFor(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kRate));
}

double timeOf(std::size_t i) {
  return static_cast<double>(i) / kRate;
}

// Noise from the engine's raw output, so every build makes the same sounds.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : engine_(seed) {}
  // Maps the engine's 32-bit value to -1 up to just under 1: 0 gives -1 and 2147483648 gives 0.
  double next() { return static_cast<double>(engine_()) / 2147483648.0 - 1.0; }
  double uniform(double low, double high) {
    return low + (high - low) * static_cast<double>(engine_()) / 4294967296.0;
  }

 private:
  // The standard fixes this engine's sequence but not that of its distributions, which is why the
  // scaling is done by hand.
  std::mt19937 engine_;
};

// An oscillator whose frequency may change from sample to sample.
class Phase {
 public:
  // Returns the position in the cycle, from 0 to below 1, before taking the step. Adding up steps
  // keeps the wave continuous when hz changes; computing hz * t afresh would make it jump.
  double advance(double hz) {
    const double now = phase_;
    phase_ = std::fmod(phase_ + hz / kRate, 1.0);
    return now;
  }

 private:
  double phase_ = 0.0;
};

double sine(double phase) {
  return std::sin(kTwoPi * phase);
}

// Harmonics 1..count at 1/n, a brassy or buzzy tone below the Nyquist limit.
double harmonics(double phase, double hz, int count) {
  double sum = 0.0;
  // Partials at or above half the sample rate would fold back as false tones, so the loop stops
  // early. At 783.99 Hz the seventh, 5487.93 Hz, still passes and the eighth does not.
  for (int n = 1; n <= count && n * hz < kRate / 2; ++n) sum += std::sin(kTwoPi * n * phase) / n;
  return sum;
}

// Rises over attack seconds, holds, and falls over release seconds at the end of length.
double envelope(double t, double length, double attack, double release) {
  // With length 0.18, attack 0.01 and release 0.06, both t = 0.005 and t = 0.15 give 0.5. Past
  // length the result stays 0, which refusalSound uses for its pause.
  if (t < attack) return t / attack;
  if (t > length - release) return std::max(0.0, (length - t) / release);
  return 1.0;
}

// Normalizing comes last so that the fades cannot pull the loudest sample below kPeak.
std::vector<float> finish(std::vector<float> samples) {
  fadeEdges(samples, samplesFor(0.002));
  normalize(samples, kPeak);
  return samples;
}

void addChime(std::vector<float>& out, double start, double length, double hz) {
  Phase phase;
  const std::size_t first = samplesFor(start);
  for (std::size_t i = 0; i < samplesFor(length) && first + i < out.size(); ++i) {
    const double t = timeOf(i);
    const double p = phase.advance(hz);
    // p wraps at 1, but the overtones are whole multiples of it and so pass the wrap without a
    // jump.
    const double tone = sine(p) + 0.3 * std::sin(kTwoPi * 2 * p) + 0.1 * std::sin(kTwoPi * 3 * p);
    out[first + i] +=
        static_cast<float>(tone * envelope(t, length, 0.005, 0.05) * std::exp(-3 * t));
  }
}

void addBrassNote(std::vector<float>& out, double start, double length, double hz) {
  Phase phase;
  const std::size_t first = samplesFor(start);
  for (std::size_t i = 0; i < samplesFor(length) && first + i < out.size(); ++i) {
    const double t = timeOf(i);
    // The vibrato swings 0.6 percent either way at 5.5 Hz and takes 0.2 s to reach full depth, so
    // notes of 0.13 s never get there.
    const double vibrato = 1.0 + 0.006 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t / 0.2);
    const double f = hz * vibrato;
    // The brightness swells in with the breath, as a trumpet's does.
    const int partials = 2 + static_cast<int>(6 * std::min(1.0, t / 0.04));
    // Partials grow from 2 to 8 over the first 40 ms, with 5 at 20 ms. harmonics gets the same f
    // as advance, so its limit check follows the vibrato.
    out[first + i] += static_cast<float>(harmonics(phase.advance(f), f, partials) *
                                         envelope(t, length, 0.015, 0.04));
  }
}

// The noise comes by reference so that every clap continues the sequence; a copy would repeat the
// same clap.
void addClap(std::vector<float>& out, std::size_t start, double gain, Noise& noise) {
  double previous = 0.0;
  for (std::size_t i = 0; i < samplesFor(0.03) && start + i < out.size(); ++i) {
    const double white = noise.next();
    const double bright = white - 0.7 * previous;  // a clap is mostly high frequencies
    previous = white;
    out[start + i] += static_cast<float>(gain * bright * std::exp(-timeOf(i) / 0.006));
  }
}

}  // namespace

std::vector<float> bloopSound() {
  const double length = 0.18;
  std::vector<float> out(samplesFor(length));
  Phase phase;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeOf(i);
    // The pitch climbs by equal ratios from 250 Hz towards 750 Hz, passing about 433 Hz halfway.
    const double hz = 250.0 * std::pow(3.0, t / length);
    out[i] = static_cast<float>(sine(phase.advance(hz)) * envelope(t, length, 0.01, 0.06));
  }
  return finish(std::move(out));
}

std::vector<float> plopSound() {
  const double length = 0.04;
  std::vector<float> out(samplesFor(length));
  Phase phase;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeOf(i);
    // The pitch starts at 1000 Hz and drops towards 300 Hz, reaching about 558 Hz after 8 ms.
    const double hz = 300.0 + 700.0 * std::exp(-t / 0.008);
    out[i] = static_cast<float>(sine(phase.advance(hz)) * std::exp(-t / 0.012));
  }
  return finish(std::move(out));
}

std::vector<float> dreitonSound() {
  const double tone = 0.18;
  const double step = 0.2;
  // Exactly room for the third chime, which starts at 0.4 s and ends at 0.58 s.
  std::vector<float> out(samplesFor(2 * step + tone));
  const double notes[] = {523.25, 659.25, 783.99};  // C, E, G
  for (int k = 0; k < 3; ++k) addChime(out, k * step, tone, notes[k]);
  return finish(std::move(out));
}

std::vector<float> explodeSound() {
  const double length = 1.3;
  std::vector<float> out(samplesFor(length));
  Noise noise(4711);
  Phase thump;
  double low = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeOf(i);
    const double cutoff = 200.0 + 2800.0 * std::exp(-t / 0.15);
    // Smoothing factor of a one-pole low-pass, worked out anew as the cutoff falls: about 0.82 at
    // 3000 Hz and 0.11 near 200 Hz. low carries the filter's state between samples, so the noise
    // grows duller without clicks.
    const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
    low += a * (noise.next() - low);
    const double burst = 2.5 * low * std::exp(-t / 0.35);
    const double boom = sine(thump.advance(30.0 + 40.0 * std::exp(-t / 0.1))) * std::exp(-t / 0.2);
    out[i] = static_cast<float>((burst + 0.6 * boom) * envelope(t, length, 0.003, 0.1));
  }
  return finish(std::move(out));
}

std::vector<float> applauseSound() {
  const double length = 2.0;
  std::vector<float> out(samplesFor(length));
  // One sequence feeds all random choices below, so an added, removed or moved draw changes the
  // rest of the applause.
  Noise noise(1234);
  // Forty people clapping at their own pace, joining in and tailing off.
  for (int person = 0; person < 40; ++person) {
    const double period = noise.uniform(0.14, 0.26);
    const double stop = noise.uniform(1.2, 1.9);
    // Steps are at least 0.14 * 0.9 = 0.126 s, so the loop ends. The last clap starts before 1.9 s
    // and its 30 ms fit in the buffer.
    for (double t = noise.uniform(0.0, 0.25); t < stop; t += period * noise.uniform(0.9, 1.1)) {
      const double gain = envelope(t, length, 0.2, 0.9) * noise.uniform(0.5, 1.0);
      addClap(out, samplesFor(t), gain, noise);
    }
  }
  return finish(std::move(out));
}

std::vector<float> springSound() {
  const double length = 0.8;
  std::vector<float> out(samplesFor(length));
  Phase phase;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeOf(i);
    const double wobble = std::sin(kTwoPi * 13.0 * t) * std::exp(-t / 0.35);
    // The wobble bends 170 Hz by up to 45 percent, dying away with time; the extra 90 Hz fade
    // within the first moments and give the attack its snap.
    const double hz = 170.0 * (1.0 + 0.45 * wobble) + 90.0 * std::exp(-t / 0.05);
    out[i] = static_cast<float>(harmonics(phase.advance(hz), hz, 3) * std::exp(-t / 0.3) *
                                envelope(t, length, 0.004, 0.05));
  }
  return finish(std::move(out));
}

std::vector<float> fanfareSound() {
  // Ends with the held note: 0.42 + 0.53 = 0.95 s.
  std::vector<float> out(samplesFor(0.95));
  addBrassNote(out, 0.00, 0.13, 392.00);  // G
  addBrassNote(out, 0.14, 0.13, 523.25);  // C
  addBrassNote(out, 0.28, 0.13, 659.25);  // E
  addBrassNote(out, 0.42, 0.53, 783.99);  // G, held
  return finish(std::move(out));
}

std::vector<float> buzzerSound() {
  const double length = 0.7;
  std::vector<float> out(samplesFor(length));
  // Each buzz needs a phase of its own. Their fundamentals, 98 and 103 Hz, beat 5 times a second.
  Phase a;
  Phase b;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeOf(i);
    // Two slightly detuned buzzes beat against each other, as a cheap buzzer does.
    const double tone =
        harmonics(a.advance(98.0), 98.0, 12) + harmonics(b.advance(103.0), 103.0, 12);
    out[i] = static_cast<float>(tone * envelope(t, length, 0.01, 0.03));
  }
  return finish(std::move(out));
}

std::vector<float> refusalSound() {
  const double length = 0.55;
  std::vector<float> out(samplesFor(length));
  Phase phase;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeOf(i);
    const bool second = t >= 0.3;
    // Time restarts for the second buzz so that it gets its own attack. The first ends at 0.22 s,
    // leaving silence until 0.3 s, and the second ends at 0.55 s with the buffer.
    const double local = second ? t - 0.3 : t;
    const double part = second ? 0.25 : 0.22;
    const double hz = second ? 247.0 : 330.0;
    out[i] =
        static_cast<float>(harmonics(phase.advance(hz), hz, 6) * envelope(local, part, 0.01, 0.04));
  }
  return finish(std::move(out));
}

std::vector<float> humSound(int syllables, double seconds) {
  std::vector<float> out(samplesFor(seconds));
  // At least one syllable, as slot divides by the count.
  const int count = std::max(1, syllables);
  const double slot = seconds / count;
  Phase phase;
  double smooth = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeOf(i);
    // The envelope restarts with every syllable, while phase, smooth and the fall from 150 to 110
    // Hz run on through the phrase. Four syllables in 0.9 s get 0.225 s apiece.
    const double local = std::fmod(t, slot);
    const double hz = 150.0 - 40.0 * t / seconds;
    smooth += 0.25 * (harmonics(phase.advance(hz), hz, 20) - smooth);  // a dull vowel
    out[i] = static_cast<float>(smooth * envelope(local, slot, 0.03, 0.06));
  }
  return finish(std::move(out));
}

}  // namespace wtp1::wavgen

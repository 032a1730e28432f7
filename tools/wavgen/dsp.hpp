#pragma once
// Sample-level tools for the generated sounds: resampling, trimming, levels.
#include <cstdint>
#include <span>
#include <vector>

#include "wavgen/wav_file.hpp"

namespace wtp1::wavgen {

// To the target rate: a windowed-sinc low-pass below the lower of the two Nyquist limits, then
// linear interpolation.
std::vector<float> resample(const PcmSound& sound, std::uint32_t targetRate);

// Drops the quiet start and end (below threshold of full scale), keeping margin samples of each.
std::vector<float> trimSilence(std::span<const float> samples, float threshold, std::size_t margin);

// Scales so the loudest sample reaches peak; silence stays silence.
void normalize(std::span<float> samples, float peak);

// Short linear fades at both ends, so a sound starts and stops without a click.
void fadeEdges(std::span<float> samples, std::size_t fadeSamples);

}  // namespace wtp1::wavgen

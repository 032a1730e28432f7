#pragma once
// WAV files as the generator writes them (the canonical 44-byte header over unsigned 8-bit mono)
// and as it reads the speech synthesizer's output (any PCM WAV of 8 or 16 bits).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wtp1::wavgen {

inline constexpr std::uint32_t kSoundRate = 11'025;
inline constexpr std::size_t kHeaderBytes = 44;

// Samples as signed levels, 1.0 being full scale.
struct PcmSound {
  std::uint32_t rate = 0;
  std::vector<float> samples;  // mono; channels are averaged
};

// The canonical header (RIFF, WAVE, a 16-byte "fmt " chunk of PCM, one "data" chunk) and the
// samples behind it.
std::vector<std::uint8_t> encodeWav8(std::span<const std::uint8_t> samples,
                                     std::uint32_t rate = kSoundRate);

// Walks the chunks of a PCM WAV file of 8 or 16 bits and any channel count. A data chunk whose
// size runs past the file (a synthesizer that wrote to a pipe leaves 0xFFFFFFFF) ends with the
// file. nullopt when there is no RIFF/WAVE form, no usable "fmt " chunk before the data, or no
// data chunk.
std::optional<PcmSound> decodePcmWav(std::span<const std::uint8_t> bytes);

// Levels to unsigned 8-bit samples around 128, clipped to the range.
std::vector<std::uint8_t> toUnsigned8(std::span<const float> levels);

}  // namespace wtp1::wavgen

/*
 * Converts between WAV bytes and samples. For reading, decodePcmWav walks the chunks, parseFormat
 * vets the format, and decodeSamples averages the channels into one. For writing, toUnsigned8
 * makes the bytes that encodeWav8 puts behind a header. Numbers are put together byte by byte, low
 * byte first, so the host's byte order does not matter.
 */
#include "wavgen/wav_file.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace wtp1::wavgen {

namespace {

constexpr std::uint16_t kPcmFormat = 1;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kMinFormatBytes = 16;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void putTag(std::vector<std::uint8_t>& out, std::string_view tag) {
  out.insert(out.end(), tag.begin(), tag.end());
}

// No bounds check here or in get32: callers make sure the bytes exist.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The upper half is widened to unsigned before the shift, as shifting it as an int could reach the
// sign bit.
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  return get16(b, at) | static_cast<std::uint32_t>(get16(b, at + 2)) << 16;
}

bool tagAt(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
  return b.size() >= at + tag.size() && std::equal(tag.begin(), tag.end(), b.begin() + at);
}

struct Format {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
};

std::optional<Format> parseFormat(std::span<const std::uint8_t> chunk) {
  // The size check comes first and covers the furthest read, two bytes at offset 14. Longer chunks
  // are accepted and the extra bytes ignored.
  if (chunk.size() < kMinFormatBytes || get16(chunk, 0) != kPcmFormat) return std::nullopt;
  const Format f{get16(chunk, 2), get32(chunk, 4), get16(chunk, 14)};
  if (f.channels == 0 || f.rate == 0 || (f.bits != 8 && f.bits != 16)) return std::nullopt;
  return f;
}

float levelAt(std::span<const std::uint8_t> data, std::size_t at, std::uint16_t bits) {
  // 8-bit samples are unsigned around 128, so 0 gives -1 and 128 gives 0; 16-bit ones are signed,
  // and -32768 gives -1.
  if (bits == 8) return (static_cast<float>(data[at]) - 128.0F) / 128.0F;
  return static_cast<float>(static_cast<std::int16_t>(get16(data, at))) / 32768.0F;
}

PcmSound decodeSamples(const Format& f, std::span<const std::uint8_t> data) {
  // parseFormat refuses zero channels and odd bit sizes, so this is never 0; otherwise the
  // division would fail and the loop would not advance.
  const std::size_t frameBytes = std::size_t{f.channels} * (f.bits / 8);
  PcmSound sound{f.rate, {}};
  sound.samples.reserve(data.size() / frameBytes);
  // An incomplete last frame is dropped: 10 bytes of 16-bit stereo, at 4 a frame, give 2 samples.
  for (std::size_t at = 0; at + frameBytes <= data.size(); at += frameBytes) {
    float sum = 0.0F;
    for (std::size_t c = 0; c < f.channels; ++c)
      sum += levelAt(data, at + c * (f.bits / 8), f.bits);
    sound.samples.push_back(sum / static_cast<float>(f.channels));
  }
  return sound;
}

}  // namespace

std::vector<std::uint8_t> encodeWav8(std::span<const std::uint8_t> samples, std::uint32_t rate) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size());
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderBytes + samples.size() + 1);
  putTag(out, "RIFF");
  // Counts what follows the first 8 bytes, padding included: 5 samples give 36 + 5 + 1 = 42 in a
  // file of 50 bytes.
  put32(out, 36 + dataBytes + (dataBytes & 1));
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, kPcmFormat);
  put16(out, 1);  // mono
  put32(out, rate);
  put32(out, rate);  // bytes per second
  put16(out, 1);     // block align
  put16(out, 8);     // bits per sample
  putTag(out, "data");
  // The data size leaves out the padding byte, so a reader does not take it for a sample.
  put32(out, dataBytes);
  out.insert(out.end(), samples.begin(), samples.end());
  if (dataBytes & 1) out.push_back(0);  // chunks are padded to even length
  return out;
}

std::optional<PcmSound> decodePcmWav(std::span<const std::uint8_t> bytes) {
  if (!tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE")) return std::nullopt;
  std::optional<Format> format;
  std::size_t at = 12;
  while (at + kChunkHeaderBytes <= bytes.size()) {
    const std::size_t bodyStart = at + kChunkHeaderBytes;
    // The loop condition keeps the subtraction from wrapping, and min keeps the body inside the
    // file whatever size the chunk claims.
    const std::size_t size = std::min<std::size_t>(get32(bytes, at + 4), bytes.size() - bodyStart);
    const auto body = bytes.subspan(bodyStart, size);
    if (tagAt(bytes, at, "fmt ")) format = parseFormat(body);
    if (tagAt(bytes, at, "data")) {
      if (!format) return std::nullopt;
      return decodeSamples(*format, body);
    }
    // Skips the padding of odd chunks: one of 5 bytes at offset 12 is followed by the next at 12 +
    // 8 + 5 + 1 = 26.
    at = bodyStart + size + (size & 1);
  }
  return std::nullopt;
}

std::vector<std::uint8_t> toUnsigned8(std::span<const float> levels) {
  std::vector<std::uint8_t> out;
  out.reserve(levels.size());
  for (float level : levels) {
    // NaN would pass through clamp, and converting it to an integer is undefined, so such levels
    // become silence.
    if (!std::isfinite(level)) level = 0.0F;
    // A level of 0 gives 128 and -1.0 gives 0; 1.0 would give 256 and is clipped to 255.
    const float scaled = std::clamp(std::round(128.0F + level * 128.0F), 0.0F, 255.0F);
    out.push_back(static_cast<std::uint8_t>(scaled));
  }
  return out;
}

}  // namespace wtp1::wavgen

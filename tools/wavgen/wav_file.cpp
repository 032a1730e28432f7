/*
 * Converts between sound levels and WAV bytes. For writing, toUnsigned8 makes the sample bytes and
 * encodeWav8 puts the header in front of them. For reading, decodePcmWav walks the chunks, keeps
 * what parseFormat finds and passes the data chunk to decodeSamples, which mixes the channels to
 * mono.
 */
#include "wavgen/wav_file.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/little_endian.hpp"

namespace wtp1::wavgen {

namespace {

using platform::appendLe16;
using platform::appendLe32;
using platform::readLe16;
using platform::readLe32;

constexpr std::uint16_t kPcmFormat = 1;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kMinFormatBytes = 16;

void putTag(std::vector<std::uint8_t>& out, std::string_view tag) {
  out.insert(out.end(), tag.begin(), tag.end());
}

// The length is tested first, so a tag that would run past the end is simply not there.
bool tagAt(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
  return b.size() >= at + tag.size() && std::equal(tag.begin(), tag.end(), b.begin() + at);
}

struct Format {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
};

std::optional<Format> parseFormat(std::span<const std::uint8_t> chunk) {
  if (chunk.size() < kMinFormatBytes || readLe16(chunk, 0) != kPcmFormat) return std::nullopt;
  const Format f{readLe16(chunk, 2), readLe32(chunk, 4), readLe16(chunk, 14)};
  // A channel count of zero would make decodeSamples divide by a frame size of zero.
  if (f.channels == 0 || f.rate == 0 || (f.bits != 8 && f.bits != 16)) return std::nullopt;
  return f;
}

float levelAt(std::span<const std::uint8_t> data, std::size_t at, std::uint16_t bits) {
  // 8-bit samples are unsigned around 128, so 0 becomes -1.0 and 128 becomes 0; 16-bit samples are
  // signed.
  if (bits == 8) return (static_cast<float>(data[at]) - 128.0F) / 128.0F;
  return static_cast<float>(static_cast<std::int16_t>(readLe16(data, at))) / 32768.0F;
}

PcmSound decodeSamples(const Format& f, std::span<const std::uint8_t> data) {
  const std::size_t frameBytes = std::size_t{f.channels} * (f.bits / 8);
  PcmSound sound{f.rate, {}};
  sound.samples.reserve(data.size() / frameBytes);
  // A partial frame at the end is dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame, give two
  // samples.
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
  // The RIFF size leaves out its own 8 bytes but counts the pad byte: three samples give 36 + 3 +
  // 1 = 40 in a file of 48 bytes.
  appendLe32(out, 36 + dataBytes + (dataBytes & 1));
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  appendLe32(out, 16);
  appendLe16(out, kPcmFormat);
  appendLe16(out, 1);  // mono
  appendLe32(out, rate);
  appendLe32(out, rate);  // bytes per second
  appendLe16(out, 1);     // block align
  appendLe16(out, 8);     // bits per sample
  putTag(out, "data");
  appendLe32(out, dataBytes);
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
    const std::size_t size =
        std::min<std::size_t>(readLe32(bytes, at + 4), bytes.size() - bodyStart);
    const auto body = bytes.subspan(bodyStart, size);
    if (tagAt(bytes, at, "fmt ")) format = parseFormat(body);
    if (tagAt(bytes, at, "data")) {
      if (!format) return std::nullopt;
      return decodeSamples(*format, body);
    }
    // Skips the pad byte of an odd chunk. Each round moves on by at least the chunk header, so the
    // walk ends even with empty chunks.
    at = bodyStart + size + (size & 1);
  }
  return std::nullopt;
}

std::vector<std::uint8_t> toUnsigned8(std::span<const float> levels) {
  std::vector<std::uint8_t> out;
  out.reserve(levels.size());
  for (float level : levels) {
    // A NaN would pass through clamp, and casting it to an integer is undefined. Infinities become
    // silence too, not a clipped peak.
    if (!std::isfinite(level)) level = 0.0F;
    // 0.5 becomes 192; 1.0 would be 256 and is clipped to 255.
    const float scaled = std::clamp(std::round(128.0F + level * 128.0F), 0.0F, 255.0F);
    out.push_back(static_cast<std::uint8_t>(scaled));
  }
  return out;
}

}  // namespace wtp1::wavgen

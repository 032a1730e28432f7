#pragma once
// The video BIOS's code page 437 character sets: one byte per glyph row, bit 7 the leftmost pixel.
// The data is generated at build time from Debian's console fonts.
#include <array>
#include <cstdint>
#include <span>

namespace wtp1::platform {

inline constexpr int kGlyphCount = 256;
extern const std::array<std::uint8_t, kGlyphCount * 16> kFont8x16;
extern const std::array<std::uint8_t, kGlyphCount * 14> kFont8x14;

// The rows of one glyph of the set with the given height (14 or 16).
inline std::span<const std::uint8_t> glyphRows(std::uint8_t ch, int height) {
  if (height == 14) return std::span<const std::uint8_t>(kFont8x14).subspan(ch * 14u, 14);
  return std::span<const std::uint8_t>(kFont8x16).subspan(ch * 16u, 16);
}

}  // namespace wtp1::platform

#pragma once
// Numbers in the PC's byte order, lowest byte first, as the FLI, BMP, WAV and font files hold
// them. The callers check that the bytes are there.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wtp1::platform {

constexpr std::uint16_t readLe16(std::span<const std::uint8_t> bytes, std::size_t at = 0) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

constexpr std::uint32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t at = 0) {
  return readLe16(bytes, at) | static_cast<std::uint32_t>(readLe16(bytes, at + 2)) << 16;
}

constexpr void writeLe16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void writeLe32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  writeLe16(bytes, at, static_cast<std::uint16_t>(value));
  writeLe16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void appendLe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  appendLe16(out, static_cast<std::uint16_t>(value));
  appendLe16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace wtp1::platform

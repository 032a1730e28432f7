#pragma once
// The FLI animation format as the game's player reads it: the layout, and the limits of what it
// accepts. The tools that write animations and judge them for the game (tools/fli) take these
// from here, so that they and the player cannot disagree.
#include <cstddef>
#include <cstdint>

#include "media/work_buffer.hpp"

namespace wtp1::media::fli {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr std::size_t kPixelCount = static_cast<std::size_t>(kWidth) * kHeight;

inline constexpr std::size_t kFileHeaderBytes = 128;  // the first frame follows it
inline constexpr std::size_t kFramePrefixBytes = 8;   // size, magic, chunk count: read apart
inline constexpr std::size_t kFrameHeaderBytes = 16;
inline constexpr std::size_t kChunkHeaderBytes = 6;

inline constexpr std::uint16_t kFileMagic = 0xAF11;
inline constexpr std::uint16_t kFrameMagic = 0xF1FA;
// Some writers used this one; the player treats it exactly like kFrameMagic.
inline constexpr std::uint16_t kFrameMagicAlt = 0xF100;

// After the frame's first 8 bytes the rest of it goes into the work buffer.
inline constexpr std::size_t kLargestFrameBytes = kWorkBufferBytes + kFramePrefixBytes;

// Chunk types; the player looks at the low byte of the field only.
namespace chunk {
inline constexpr std::uint16_t kColour = 11;     // palette packets, 6-bit components
inline constexpr std::uint16_t kLineDelta = 12;  // changed lines against the previous frame
inline constexpr std::uint16_t kBlack = 13;      // the whole picture colour 0
inline constexpr std::uint16_t kByteRun = 15;    // the whole picture, run-length coded
inline constexpr std::uint16_t kCopy = 16;       // the whole picture, 64,000 bytes as they are
}  // namespace chunk

constexpr bool isFrameMagic(std::uint16_t magic) {
  return magic == kFrameMagic || magic == kFrameMagicAlt;
}

// A frame the player reads: at least its header, and no more than the work buffer holds.
constexpr bool isPlayableFrameSize(std::uint32_t size) {
  return size >= kFrameHeaderBytes && size <= kLargestFrameBytes;
}

}  // namespace wtp1::media::fli

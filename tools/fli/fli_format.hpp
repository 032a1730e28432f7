#pragma once
// Layout constants of the 320x200 FLI animation format, as written here and as the game reads it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace wtp1::fli {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr std::size_t kPixelCount = static_cast<std::size_t>(kWidth) * kHeight;

inline constexpr std::size_t kFileHeaderBytes = 128;
inline constexpr std::size_t kFrameHeaderBytes = 16;
inline constexpr std::size_t kChunkHeaderBytes = 6;

inline constexpr std::uint16_t kFileMagic = 0xAF11;
inline constexpr std::uint16_t kFrameMagic = 0xF1FA;
// Some writers used this one; the game treats it exactly like kFrameMagic.
inline constexpr std::uint16_t kFrameMagicAlt = 0xF100;

// The game keeps only the low 16 bits of a frame's size and reads the frame into a 65,534-byte
// buffer after its first 8 bytes, so a frame must stay below 64 KiB.
inline constexpr std::size_t kMaxFrameBytes = 65'535;

// The header's speed field counts 1/70 s "jiffies". The game ignores it and shows one frame per
// BIOS tick (18.2 a second); 4 jiffies (17.5 frames a second) is the nearest whole value, so
// other players show the animation at almost the same pace.
inline constexpr std::uint16_t kDefaultSpeed = 4;

namespace chunk {
inline constexpr std::uint16_t kColour = 11;     // palette packets, 6-bit components
inline constexpr std::uint16_t kLineDelta = 12;  // changed lines against the previous frame
inline constexpr std::uint16_t kBlack = 13;      // the whole picture colour 0
inline constexpr std::uint16_t kByteRun = 15;    // the whole picture, run-length coded
inline constexpr std::uint16_t kCopy = 16;       // the whole picture, 64,000 bytes as they are
}  // namespace chunk

// The chunk types the game's player decodes; any other ends the frame there.
inline constexpr std::array<std::uint16_t, 5> kPlayerChunkTypes = {
    chunk::kColour, chunk::kLineDelta, chunk::kBlack, chunk::kByteRun, chunk::kCopy};

using Rgb = std::array<std::uint8_t, 3>;  // each 0..63
using Palette = std::array<Rgb, 256>;

}  // namespace wtp1::fli

#pragma once
// The 320x200 FLI animation format for the tools: the layout and the player's limits as the game
// reads them (media/fli_format.hpp), and what the tools write within them.
#include <array>
#include <cstddef>
#include <cstdint>

#include "media/fli_format.hpp"

namespace wtp1::fli {

using media::fli::kChunkHeaderBytes;
using media::fli::kFileHeaderBytes;
using media::fli::kFileMagic;
using media::fli::kFrameHeaderBytes;
using media::fli::kFrameMagic;
using media::fli::kFrameMagicAlt;
using media::fli::kHeight;
using media::fli::kPixelCount;
using media::fli::kWidth;
namespace chunk = media::fli::chunk;

// The writer keeps every frame below 64 KiB, as the original game needs (it kept only the low 16
// bits of a frame's size); the player here takes a few bytes more (kLargestFrameBytes).
inline constexpr std::size_t kMaxFrameBytes = 65'535;

// The header's speed field counts 1/70 s "jiffies". The game ignores it and shows one frame per
// BIOS tick (18.2 a second); 4 jiffies (17.5 frames a second) is the nearest whole value, so
// other players show the animation at almost the same pace.
inline constexpr std::uint16_t kDefaultSpeed = 4;

// The chunk types the game's player decodes; any other ends the frame there.
inline constexpr std::array<std::uint16_t, 5> kPlayerChunkTypes = {
    chunk::kColour, chunk::kLineDelta, chunk::kBlack, chunk::kByteRun, chunk::kCopy};

using Rgb = std::array<std::uint8_t, 3>;  // each 0..63
using Palette = std::array<Rgb, 256>;

}  // namespace wtp1::fli

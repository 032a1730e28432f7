#pragma once
// The chunks of one FLI frame, decoded into the work page, the DAC and the palette copy.
// Every count in the data is checked before it is followed: data that would run past its chunk
// or frame, or pixels outside the 320x200 picture, reject the frame at that point. A run size of
// 0 means 256 pixels, except where 256 would leave the row: there it is the empty run that other
// programs write to skip past column 255.
#include <cstdint>
#include <span>

#include "display/display.hpp"
#include "platform/vga.hpp"
#include "text/draw_context.hpp"

namespace wtp1::media {

inline constexpr int kFliWidth = 320;
inline constexpr int kFliHeight = 200;
// A text colour is bright enough once red + green + blue reaches this.
inline constexpr int kBrightColourSum = 130;

enum class ChunkType : std::uint8_t {
  colour = 11,
  delta = 12,
  black = 13,
  byteRun = 15,
  copy = 16,
};

// What the decoders write into.
struct FliTargets {
  platform::Vga& vga;
  display::Palette& paletteCopy;
  text::DrawContext& draw;
};

enum class FrameResult : std::uint8_t { decoded, rejected };

// chunks: the frame's bytes after its 16-byte header, chunkCount chunks in file order. A chunk
// of a type the player does not handle rejects the frame; the chunks before it stay drawn.
FrameResult decodeFrameChunks(std::span<const std::uint8_t> chunks, std::uint16_t chunkCount,
                              FliTargets targets);

// The first entry whose red + green + blue reaches kBrightColourSum, or else the brightest one
// (the last of equals).
std::uint8_t chooseTextColour(const display::Palette& palette);

}  // namespace wtp1::media

#pragma once
// The chunks of one FLI frame, decoded into the work page, the DAC and the palette copy, as far
// as the player accepts them (media/fli_chunks.hpp): a chunk it refuses rejects the frame there,
// and the chunks before it stay drawn.
#include <cstdint>
#include <span>

#include "display/display.hpp"
#include "platform/vga.hpp"
#include "text/draw_context.hpp"

namespace wtp1::media {

// A text colour is bright enough once red + green + blue reaches this.
inline constexpr int kBrightColourSum = 130;

// What the decoders write into.
struct FliTargets {
  platform::Vga& vga;
  display::Palette& paletteCopy;
  text::DrawContext& draw;
};

enum class FrameResult : std::uint8_t { decoded, rejected };

// chunks: the frame's bytes after its 16-byte header, chunkCount chunks in file order.
FrameResult decodeFrameChunks(std::span<const std::uint8_t> chunks, std::uint16_t chunkCount,
                              FliTargets targets);

// The first entry whose red + green + blue reaches kBrightColourSum, or else the brightest one
// (the last of equals).
std::uint8_t chooseTextColour(const display::Palette& palette);

}  // namespace wtp1::media

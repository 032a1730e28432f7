/*
 * Turns the chunks of one frame into VGA writes. decodeFrameChunks steps from chunk to chunk by
 * the size in each header and hands the data to walkChunk, which calls back into FrameDrawing for
 * what passed its checks. Pixels go straight to the work page; a colour chunk that was whole also
 * refreshes the palette copy and picks a new text colour.
 */
#include "media/fli_decoder.hpp"

#include <cstddef>

#include "media/fli_chunks.hpp"

namespace wtp1::media {

namespace {

using platform::Vga;

constexpr std::size_t kPlaneBytesPerPage = 16'000;

void setMapMask(Vga& vga, std::uint8_t mask) {
  vga.outWord(Vga::kSequencerIndexPort, static_cast<std::uint16_t>(mask << 8 | Vga::kMapMask));
}

// What the walk of a chunk finds, drawn: pixels into the work page, each through the map mask of
// its plane (the planes end as one plane at a time would leave them), colours into the DAC.
class FrameDrawing {
 public:
  // Keeps a reference to targets, so it must not outlive them.
  explicit FrameDrawing(const FliTargets& targets) : vga_(targets.vga), targets_(targets) {}

  void colours(std::size_t first, std::span<const std::uint8_t> rgb) {
    // The index is cut to 8 bits, so an entry past 255 wraps: 260 becomes 4.
    vga_.out(Vga::kDacWriteIndexPort, static_cast<std::uint8_t>(first));
    for (const std::uint8_t component : rgb) vga_.out(Vga::kDacDataPort, component);
  }
  void coloursDone() {
    // Packets may set only some entries, so the whole DAC is read back to make the copy complete.
    vga_.readDacBlock(0, 256, targets_.paletteCopy);
    const std::uint8_t text = chooseTextColour(targets_.paletteCopy);
    targets_.draw.fgColour = text;
    targets_.draw.bgColour = text;
  }
  void fill(int x, int y, int count, std::uint8_t colour) {
    vga_.fillPixels(rowAddress(y), static_cast<std::size_t>(x), static_cast<std::size_t>(count),
                    colour);
  }
  void copy(int x, int y, std::span<const std::uint8_t> pixels) {
    vga_.writePixels(rowAddress(y), static_cast<std::size_t>(x), pixels);
  }
  void lineDone(int, int, int) {}
  void black() {
    // With all four planes enabled, 16,000 bytes clear all 64,000 pixels.
    setMapMask(vga_, 0x0F);
    vga_.fillMemory(display::kWorkPage, kPlaneBytesPerPage, 0);
  }

 private:
  static std::uint16_t rowAddress(int y) {
    return static_cast<std::uint16_t>(display::kWorkPage + y * display::kBytesPerRow);
  }

  Vga& vga_;
  const FliTargets& targets_;
};

}  // namespace

FrameResult decodeFrameChunks(std::span<const std::uint8_t> chunks, std::uint16_t chunkCount,
                              FliTargets targets) {
  FrameDrawing drawing(targets);
  std::size_t start = 0;
  for (std::uint16_t i = 0; i < chunkCount; ++i) {
    const auto rest = chunks.subspan(start);
    if (!fli::hasChunkHeader(rest)) return FrameResult::rejected;
    const fli::ChunkHeader header = fli::readChunkHeader(rest);
    if (!fli::chunkFitsFrame(header, rest)) return FrameResult::rejected;
    // chunkFitsFrame has ruled out sizes below 6, so the subtraction cannot wrap and start moves
    // forward each time.
    const auto data = rest.subspan(fli::kChunkHeaderBytes, header.size - fli::kChunkHeaderBytes);
    const auto type = static_cast<std::uint8_t>(header.type & 0xFF);
    if (fli::walkChunk(type, data, drawing).fault != fli::ChunkFault::none) {
      return FrameResult::rejected;
    }
    start += header.size;
  }
  return FrameResult::decoded;
}

std::uint8_t chooseTextColour(const display::Palette& palette) {
  int bestSum = 0;
  std::uint8_t best = 0;
  for (std::size_t entry = 0; entry < 256 && bestSum < kBrightColourSum; ++entry) {
    const int sum = palette[3 * entry] + palette[3 * entry + 1] + palette[3 * entry + 2];
    // The >= lets the later of equals win: sums of 40, 90, 90 and then darker ones give entry 2,
    // and an all-black palette gives 255.
    if (sum >= bestSum) {
      bestSum = sum;
      best = static_cast<std::uint8_t>(entry);
    }
  }
  return best;
}

}  // namespace wtp1::media

#include "media/fli_decoder.hpp"

#include <cstddef>

namespace wtp1::media {

namespace {

using platform::Vga;

constexpr std::size_t kChunkHeaderBytes = 6;
constexpr std::size_t kPlaneBytesPerPage = 16'000;
constexpr std::size_t kCopyChunkBytes = 64'000;
constexpr int kPacketsOfZero = 256;  // a count byte of 0 stands for 256

// Reads little-endian values from a chunk; a read past its end fails and consumes nothing.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  bool byte(std::uint8_t& out) {
    if (pos_ >= data_.size()) return false;
    out = data_[pos_++];
    return true;
  }
  bool word(std::uint16_t& out) {
    std::span<const std::uint8_t> two;
    if (!bytes(2, two)) return false;
    out = static_cast<std::uint16_t>(two[0] | two[1] << 8);
    return true;
  }
  bool bytes(std::size_t count, std::span<const std::uint8_t>& out) {
    if (count > data_.size() - pos_) return false;
    out = data_.subspan(pos_, count);
    pos_ += count;
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

int countOf(std::uint8_t countByte) {
  return countByte == 0 ? kPacketsOfZero : countByte;
}

// A size byte of 0 in a run means 256 pixels. Other programs write it as an empty run that only
// carries a skip past column 255; where 256 pixels would leave the row it is read their way.
int zeroSizeRun(int x) {
  return x <= kFliWidth - kPacketsOfZero ? kPacketsOfZero : 0;
}

// Runs of pixels into the work page, each pixel through the map mask of its plane. A run that
// would leave its row is refused before any of it is written.
class WorkPageWriter {
 public:
  explicit WorkPageWriter(Vga& vga) : vga_(vga) {}

  bool fill(int x, int y, int count, std::uint8_t colour) {
    if (!fits(x, y, count)) return false;
    vga_.fillPixels(rowAddress(y), static_cast<std::size_t>(x), static_cast<std::size_t>(count),
                    colour);
    return true;
  }
  bool copy(int x, int y, std::span<const std::uint8_t> pixels) {
    if (!fits(x, y, static_cast<int>(pixels.size()))) return false;
    vga_.writePixels(rowAddress(y), static_cast<std::size_t>(x), pixels);
    return true;
  }

 private:
  static bool fits(int x, int y, int count) {
    return y >= 0 && y < kFliHeight && x >= 0 && count <= kFliWidth - x;
  }
  static std::uint16_t rowAddress(int y) {
    return static_cast<std::uint16_t>(display::kWorkPage + y * display::kBytesPerRow);
  }

  Vga& vga_;
};

void setMapMask(Vga& vga, std::uint8_t mask) {
  vga.outWord(Vga::kSequencerIndexPort, static_cast<std::uint16_t>(mask << 8 | Vga::kMapMask));
}

bool decodeColour(ByteReader in, const FliTargets& targets) {
  std::uint16_t packetWord = 0;
  if (!in.word(packetWord)) return false;
  const int packets = countOf(static_cast<std::uint8_t>(packetWord & 0xFF));
  std::uint8_t colour = 0;
  for (int p = 0; p < packets; ++p) {
    std::uint8_t skip = 0;
    std::uint8_t countByte = 0;
    if (!in.byte(skip) || !in.byte(countByte)) return false;
    colour = static_cast<std::uint8_t>(colour + skip);
    const int count = countOf(countByte);
    std::span<const std::uint8_t> rgb;
    if (!in.bytes(static_cast<std::size_t>(count) * 3, rgb)) return false;
    targets.vga.out(Vga::kDacWriteIndexPort, colour);
    for (const std::uint8_t component : rgb) targets.vga.out(Vga::kDacDataPort, component);
    colour = static_cast<std::uint8_t>(colour + count);
  }
  targets.vga.readDacBlock(0, 256, targets.paletteCopy);
  const std::uint8_t text = chooseTextColour(targets.paletteCopy);
  targets.draw.fgColour = text;
  targets.draw.bgColour = text;
  return true;
}

// A packet's header and then its data, the one colour of a fill or the pixels of a copy, each
// taken with one check. The decoders stay out of line: inlined into the chunk dispatch their
// loops lose the registers they need.
[[gnu::noinline]] bool decodeDelta(ByteReader in, Vga& vga) {
  std::uint16_t firstLine = 0;
  std::uint16_t lineCount = 0;
  if (!in.word(firstLine) || !in.word(lineCount)) return false;
  if (lineCount == 0 || firstLine + lineCount > kFliHeight) return false;
  WorkPageWriter page(vga);
  for (int y = firstLine; y < firstLine + lineCount; ++y) {
    std::uint8_t packets = 0;
    if (!in.byte(packets)) return false;
    int x = 0;
    for (int p = 0; p < packets; ++p) {
      std::span<const std::uint8_t> header;  // column skip, size
      if (!in.bytes(2, header)) return false;
      x += header[0];
      const auto size = static_cast<std::int8_t>(header[1]);
      const bool fill = size < 0;
      const int count = fill ? -size : size == 0 ? zeroSizeRun(x) : size;
      std::span<const std::uint8_t> data;
      if (!in.bytes(fill ? 1 : static_cast<std::size_t>(count), data)) return false;
      if (!(fill ? page.fill(x, y, count, data[0]) : page.copy(x, y, data))) return false;
      x += count;
    }
  }
  return true;
}

[[gnu::noinline]] bool decodeByteRun(ByteReader in, Vga& vga) {
  WorkPageWriter page(vga);
  for (int y = 0; y < kFliHeight; ++y) {
    std::uint8_t packets = 0;
    if (!in.byte(packets)) return false;
    int x = 0;
    for (int p = 0; p < packets; ++p) {
      std::uint8_t sizeByte = 0;
      if (!in.byte(sizeByte)) return false;
      const auto size = static_cast<std::int8_t>(sizeByte);
      const bool fill = size >= 0;
      const int count = !fill ? -size : size == 0 ? zeroSizeRun(x) : size;
      std::span<const std::uint8_t> data;
      if (!in.bytes(fill ? 1 : static_cast<std::size_t>(count), data)) return false;
      if (!(fill ? page.fill(x, y, count, data[0]) : page.copy(x, y, data))) return false;
      x += count;
    }
  }
  return true;
}

void decodeBlack(Vga& vga) {
  setMapMask(vga, 0x0F);
  vga.fillMemory(display::kWorkPage, kPlaneBytesPerPage, 0);
}

// Row by row, each pixel through its plane's map mask: the planes end as one plane at a time
// would leave them.
bool decodeCopy(ByteReader in, Vga& vga) {
  std::span<const std::uint8_t> pixels;
  if (!in.bytes(kCopyChunkBytes, pixels)) return false;
  WorkPageWriter page(vga);
  for (int y = 0; y < kFliHeight; ++y) {
    page.copy(0, y, pixels.subspan(static_cast<std::size_t>(y * kFliWidth), kFliWidth));
  }
  return true;
}

bool decodeChunk(std::uint8_t type, std::span<const std::uint8_t> data, const FliTargets& targets) {
  switch (static_cast<ChunkType>(type)) {
    case ChunkType::colour:
      return decodeColour(ByteReader{data}, targets);
    case ChunkType::delta:
      return decodeDelta(ByteReader{data}, targets.vga);
    case ChunkType::black:
      decodeBlack(targets.vga);
      return true;
    case ChunkType::byteRun:
      return decodeByteRun(ByteReader{data}, targets.vga);
    case ChunkType::copy:
      return decodeCopy(ByteReader{data}, targets.vga);
  }
  return false;
}

std::uint32_t readLe32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

FrameResult decodeFrameChunks(std::span<const std::uint8_t> chunks, std::uint16_t chunkCount,
                              FliTargets targets) {
  std::size_t start = 0;
  for (std::uint16_t i = 0; i < chunkCount; ++i) {
    const std::size_t left = chunks.size() - start;
    if (left < kChunkHeaderBytes) return FrameResult::rejected;
    const std::uint32_t size = readLe32(chunks.subspan(start, 4));
    if (size < kChunkHeaderBytes || size > left) return FrameResult::rejected;
    const std::uint8_t type = chunks[start + 4];
    const auto data = chunks.subspan(start + kChunkHeaderBytes, size - kChunkHeaderBytes);
    if (!decodeChunk(type, data, targets)) return FrameResult::rejected;
    start += size;
  }
  return FrameResult::decoded;
}

std::uint8_t chooseTextColour(const display::Palette& palette) {
  int bestSum = 0;
  std::uint8_t best = 0;
  for (std::size_t entry = 0; entry < 256 && bestSum < kBrightColourSum; ++entry) {
    const int sum = palette[3 * entry] + palette[3 * entry + 1] + palette[3 * entry + 2];
    if (sum >= bestSum) {
      bestSum = sum;
      best = static_cast<std::uint8_t>(entry);
    }
  }
  return best;
}

}  // namespace wtp1::media

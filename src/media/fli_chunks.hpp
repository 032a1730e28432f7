#pragma once
// The chunks of an FLI frame as the game's player reads them, and where it refuses them. The
// player draws what a walk finds; the tools' judge of a file (tools/fli) walks the same way and
// only looks, so the two accept exactly the same files.
//
// Every count in the data is checked before it is followed: data that would run past its chunk,
// or pixels outside the 320x200 picture, stop the walk there with the fault. A run size of 0
// means 256 pixels, except where 256 would leave the row: there it is the empty run that other
// programs write to skip past column 255.
//
// A sink takes what the walk finds, each call only for data that passed its checks:
//   colours(first, rgb)     a palette packet: entries from `first` on (not wrapped at 256),
//                           3 components each
//   coloursDone()           the colour chunk was whole
//   fill(x, y, count, c)    `count` pixels of colour c from (x, y), all inside the row
//   copy(x, y, pixels)      the pixels from (x, y), all inside the row
//   lineDone(y, packets, x) a byte-run line was whole: its packet count, the column it reached
//   black()                 the whole picture colour 0
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/fli_format.hpp"
#include "platform/little_endian.hpp"

namespace wtp1::media::fli {

enum class ChunkFault : std::uint8_t {
  none,
  noPacketCount,      // a colour chunk without its packet count
  noLineRange,        // a line delta without its first line and line count
  noLines,            // a line delta of no lines
  linesBelowPicture,  // a line delta whose lines reach past the last row
  endsBeforeLine,     // the data ends before the line begins
  cutShort,           // the data ends inside a packet
  pastRightEdge,      // a packet's pixels would leave the row
  tooFewPixels,       // a copy chunk of fewer than 64,000 pixels
  unknownType,        // a type the player does not decode
};

struct ChunkVerdict {
  ChunkFault fault = ChunkFault::none;
  int line = 0;       // where it stopped: the line for endsBeforeLine and pastRightEdge, the
                      // first line for linesBelowPicture
  int lineCount = 0;  // for linesBelowPicture
};

struct ChunkHeader {
  std::uint32_t size = 0;  // header included
  std::uint16_t type = 0;
};

// `rest`: the frame's bytes from the chunk's start to the frame's end.
constexpr bool hasChunkHeader(std::span<const std::uint8_t> rest) {
  return rest.size() >= kChunkHeaderBytes;
}
constexpr ChunkHeader readChunkHeader(std::span<const std::uint8_t> rest) {
  return {platform::readLe32(rest, 0), platform::readLe16(rest, 4)};
}
constexpr bool chunkFitsFrame(const ChunkHeader& header, std::span<const std::uint8_t> rest) {
  return header.size >= kChunkHeaderBytes && header.size <= rest.size();
}

namespace walk {

inline constexpr int kCountOfZero = 256;  // a count byte of 0 stands for 256

constexpr int countOf(std::uint8_t countByte) {
  return countByte == 0 ? kCountOfZero : countByte;
}

// A run size of 0 at column x: 256 pixels where they fit in the row, else an empty run.
constexpr int zeroSizeRun(int x) {
  return x <= kWidth - kCountOfZero ? kCountOfZero : 0;
}

constexpr bool leavesRow(int x, int count) {
  return count > kWidth - x;
}

// Reads a chunk's data; a read past its end fails and consumes nothing.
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
    out = platform::readLe16(two);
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

constexpr ChunkVerdict fault(ChunkFault what, int line = 0) {
  return {what, line, 0};
}

template <typename Sink>
ChunkVerdict colour(ByteReader in, Sink& sink) {
  std::uint16_t packetWord = 0;
  if (!in.word(packetWord)) return fault(ChunkFault::noPacketCount);
  const int packets = countOf(static_cast<std::uint8_t>(packetWord & 0xFF));
  std::size_t next = 0;
  for (int p = 0; p < packets; ++p) {
    std::uint8_t skip = 0;
    std::uint8_t countByte = 0;
    if (!in.byte(skip) || !in.byte(countByte)) return fault(ChunkFault::cutShort);
    next += skip;
    const int count = countOf(countByte);
    std::span<const std::uint8_t> rgb;
    if (!in.bytes(static_cast<std::size_t>(count) * 3, rgb)) return fault(ChunkFault::cutShort);
    sink.colours(next, rgb);
    next += static_cast<std::size_t>(count);
  }
  sink.coloursDone();
  return {};
}

// A packet's header and then its data, the one colour of a fill or the pixels of a copy, each
// taken with one check. The walks stay out of line: inlined into the chunk dispatch their loops
// lose the registers they need.
template <typename Sink>
[[gnu::noinline]] ChunkVerdict lineDelta(ByteReader in, Sink& sink) {
  std::uint16_t firstLine = 0;
  std::uint16_t lineCount = 0;
  if (!in.word(firstLine) || !in.word(lineCount)) return fault(ChunkFault::noLineRange);
  if (lineCount == 0) return fault(ChunkFault::noLines);
  if (firstLine + lineCount > kHeight) {
    return {ChunkFault::linesBelowPicture, firstLine, lineCount};
  }
  for (int y = firstLine; y < firstLine + lineCount; ++y) {
    std::uint8_t packets = 0;
    if (!in.byte(packets)) return fault(ChunkFault::endsBeforeLine, y);
    int x = 0;
    for (int p = 0; p < packets; ++p) {
      std::span<const std::uint8_t> header;  // column skip, size
      if (!in.bytes(2, header)) return fault(ChunkFault::cutShort, y);
      x += header[0];
      const auto size = static_cast<std::int8_t>(header[1]);
      const bool fill = size < 0;
      const int count = fill ? -size : size == 0 ? zeroSizeRun(x) : size;
      if (leavesRow(x, count)) return fault(ChunkFault::pastRightEdge, y);
      std::span<const std::uint8_t> data;
      if (!in.bytes(fill ? 1 : static_cast<std::size_t>(count), data)) {
        return fault(ChunkFault::cutShort, y);
      }
      if (fill) {
        sink.fill(x, y, count, data[0]);
      } else {
        sink.copy(x, y, data);
      }
      x += count;
    }
  }
  return {};
}

template <typename Sink>
[[gnu::noinline]] ChunkVerdict byteRun(ByteReader in, Sink& sink) {
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t packets = 0;
    if (!in.byte(packets)) return fault(ChunkFault::endsBeforeLine, y);
    int x = 0;
    for (int p = 0; p < packets; ++p) {
      std::uint8_t sizeByte = 0;
      if (!in.byte(sizeByte)) return fault(ChunkFault::cutShort, y);
      const auto size = static_cast<std::int8_t>(sizeByte);
      const bool fill = size >= 0;
      const int count = !fill ? -size : size == 0 ? zeroSizeRun(x) : size;
      if (leavesRow(x, count)) return fault(ChunkFault::pastRightEdge, y);
      std::span<const std::uint8_t> data;
      if (!in.bytes(fill ? 1 : static_cast<std::size_t>(count), data)) {
        return fault(ChunkFault::cutShort, y);
      }
      if (fill) {
        sink.fill(x, y, count, data[0]);
      } else {
        sink.copy(x, y, data);
      }
      x += count;
    }
    sink.lineDone(y, packets, x);
  }
  return {};
}

template <typename Sink>
ChunkVerdict copy(ByteReader in, Sink& sink) {
  std::span<const std::uint8_t> pixels;
  if (!in.bytes(kPixelCount, pixels)) return fault(ChunkFault::tooFewPixels);
  for (int y = 0; y < kHeight; ++y) {
    sink.copy(0, y, pixels.subspan(static_cast<std::size_t>(y * kWidth), kWidth));
  }
  return {};
}

}  // namespace walk

// The data of one chunk (after its header) of type `type` (the low byte of the field).
template <typename Sink>
ChunkVerdict walkChunk(std::uint8_t type, std::span<const std::uint8_t> data, Sink& sink) {
  switch (type) {
    case chunk::kColour:
      return walk::colour(walk::ByteReader{data}, sink);
    case chunk::kLineDelta:
      return walk::lineDelta(walk::ByteReader{data}, sink);
    case chunk::kBlack:
      sink.black();
      return {};
    case chunk::kByteRun:
      return walk::byteRun(walk::ByteReader{data}, sink);
    case chunk::kCopy:
      return walk::copy(walk::ByteReader{data}, sink);
    default:
      return {ChunkFault::unknownType, 0, 0};
  }
}

}  // namespace wtp1::media::fli

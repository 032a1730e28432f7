/*
 * Checks an FLI file held in memory against what the player accepts, and reports a reason to
 * refuse it or a list of oddities instead of throwing. inspectFli reads the header, walks the
 * frames if the header is whole, and only then forms the verdict and the last warnings, which
 * depend on the frames found. Within a frame each chunk goes to a checker for its type, which
 * steps through the packets and measures them without building a picture. A frame's first problem
 * is kept in its summary, while a broken frame size or magic ends the walk.
 */
#include "fli/fli_examine.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

#include "fli/fli_format.hpp"

namespace wtp1::fli {
namespace {

// Little-endian: the bytes 11 AF give 0xAF11. There is no bounds check, so callers must know that
// at + 1 is inside the data.
std::uint16_t u16At(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::uint32_t u32At(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint32_t>(u16At(data, at)) |
         (static_cast<std::uint32_t>(u16At(data, at + 2)) << 16);
}

std::string hex4(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

std::string str(std::size_t value) {
  return std::to_string(value);
}

// A read position that never moves past the end of its bytes: callers ask has() first.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Compares with the bytes left rather than adding n to the position, so a large n cannot
  // overflow. This relies on pos_ never exceeding the size, which holds as long as each read or
  // skip is preceded by has().
  bool has(std::size_t n) const { return n <= bytes_.size() - pos_; }
  std::uint8_t u8() { return bytes_[pos_++]; }
  std::uint16_t u16() {
    const auto value = u16At(bytes_, pos_);
    pos_ += 2;
    return value;
  }
  void skip(std::size_t n) { pos_ += n; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// What one chunk check found: a reason to refuse, and oddities the player copes with.
struct ChunkFinding {
  std::string problem;
  std::set<std::string> warnings;
};

const std::string kCutShort = "its data ends inside a packet";

// Pixels a signed size byte covers and the data bytes after it. The game reads a 0 as 256,
// except where 256 pixels would leave the row: there it is an empty run, as other programs write
// it to carry a skip past column 255.
struct Packet {
  std::size_t pixels;
  std::size_t bytes;
};

// At x = 64 a run of 256 ends exactly at 320 and is taken; at x = 65 it would not fit, so the
// packet is empty.
std::size_t zeroSizeRun(std::size_t x) {
  return x + 256 <= static_cast<std::size_t>(kWidth) ? 256 : 0;
}

// A positive size is followed by that many literal pixels, a negative one by a single byte to
// repeat: 0xFD is -3, so three pixels from one byte. Widening to int first lets -128 be negated.
Packet lineDeltaPacket(std::uint8_t size, std::size_t x) {
  const int n = static_cast<std::int8_t>(size);
  if (n > 0) return {static_cast<std::size_t>(n), static_cast<std::size_t>(n)};
  if (n < 0) return {static_cast<std::size_t>(-n), 1};
  const std::size_t run = zeroSizeRun(x);
  return {run, run};
}

// The signs mean the opposite of those in a line delta: 3 repeats one byte three times, and 0xFD
// is followed by three literals. A zero size takes its data byte even when the run is empty.
Packet byteRunPacket(std::uint8_t size, std::size_t x) {
  const int n = static_cast<std::int8_t>(size);
  if (n > 0) return {static_cast<std::size_t>(n), 1};
  if (n < 0) return {static_cast<std::size_t>(-n), static_cast<std::size_t>(-n)};
  return {zeroSizeRun(x), 1};
}

ChunkFinding checkColour(std::span<const std::uint8_t> payload) {
  ChunkFinding found;
  Cursor in(payload);
  if (!in.has(2)) return {"it has no packet count", {}};
  const std::uint16_t word = in.u16();
  if (word > 0xFF) {
    found.warnings.insert("a colour chunk counts over 255 packets; the game reads the low byte");
  }
  // Zero stands for 256 here and in the count of each packet. A word of 0x0100 therefore gives a
  // warning and 256 packets.
  const std::size_t packets = (word & 0xFF) == 0 ? 256 : (word & 0xFF);
  std::size_t colour = 0;
  for (std::size_t p = 0; p < packets; ++p) {
    if (!in.has(2)) return {kCutShort, {}};
    // The skip is relative to the end of the previous packet, so colour accumulates over the whole
    // chunk.
    colour += in.u8();
    const std::uint8_t countByte = in.u8();
    const std::size_t count = countByte == 0 ? 256 : countByte;
    if (!in.has(3 * count)) return {kCutShort, {}};
    for (std::size_t i = 0; i < 3 * count; ++i) {
      if (in.u8() > 63) found.warnings.insert("a colour component is above 63");
    }
    colour += count;
    if (colour > 256) found.warnings.insert("colour packets run past entry 255 and wrap");
  }
  return found;
}

ChunkFinding checkLineDelta(std::span<const std::uint8_t> payload) {
  Cursor in(payload);
  if (!in.has(4)) return {"it has no line range", {}};
  const std::size_t first = in.u16();
  const std::size_t lines = in.u16();
  if (lines == 0) return {"it changes no lines", {}};
  // The sum is one past the last row: 190 + 10 is allowed and ends on row 199.
  if (first + lines > static_cast<std::size_t>(kHeight)) {
    return {"lines " + str(first) + ".." + str(first + lines - 1) + " reach below the picture", {}};
  }
  for (std::size_t y = first; y < first + lines; ++y) {
    if (!in.has(1)) return {"its data ends before line " + str(y), {}};
    const std::size_t packets = in.u8();
    std::size_t x = 0;
    for (std::size_t p = 0; p < packets; ++p) {
      if (!in.has(2)) return {kCutShort, {}};
      // The skip has to be added before the size is interpreted, since the meaning of a zero size
      // depends on the column. Skips of 255 and 65 with an empty run between them reach column
      // 320.
      x += in.u8();
      const Packet packet = lineDeltaPacket(in.u8(), x);
      if (x + packet.pixels > static_cast<std::size_t>(kWidth)) {
        return {"line " + str(y) + " writes past the right edge", {}};
      }
      if (!in.has(packet.bytes)) return {kCutShort, {}};
      in.skip(packet.bytes);
      x += packet.pixels;
    }
  }
  return {};
}

ChunkFinding checkByteRun(std::span<const std::uint8_t> payload) {
  ChunkFinding found;
  Cursor in(payload);
  for (int y = 0; y < kHeight; ++y) {
    if (!in.has(1)) return {"its data ends before line " + str(static_cast<std::size_t>(y)), {}};
    const std::size_t packets = in.u8();
    if (packets == 0) {
      found.warnings.insert(
          "a byte-run line has packet count 0: the game keeps it, other players decode it");
    }
    std::size_t x = 0;
    for (std::size_t p = 0; p < packets; ++p) {
      if (!in.has(1)) return {kCutShort, {}};
      const Packet packet = byteRunPacket(in.u8(), x);
      if (x + packet.pixels > static_cast<std::size_t>(kWidth)) {
        return {"line " + str(static_cast<std::size_t>(y)) + " writes past the right edge", {}};
      }
      if (!in.has(packet.bytes)) return {kCutShort, {}};
      in.skip(packet.bytes);
      x += packet.pixels;
    }
    // A line with no packets leaves x at 0 and has had its own warning, so it is left out here.
    if (packets != 0 && x != static_cast<std::size_t>(kWidth)) {
      found.warnings.insert(
          "a byte-run line covers less than the width: other players read it differently");
    }
  }
  return found;
}

// With the high byte ignored, type 0x010F is checked as type 15. A black chunk has no payload to
// check, and a copy chunk may be longer than the picture but not shorter.
ChunkFinding checkChunk(std::uint16_t type, std::span<const std::uint8_t> payload) {
  switch (type & 0xFF) {  // the game looks at the low byte only
    case chunk::kColour:
      return checkColour(payload);
    case chunk::kLineDelta:
      return checkLineDelta(payload);
    case chunk::kBlack:
      return {};
    case chunk::kByteRun:
      return checkByteRun(payload);
    case chunk::kCopy:
      if (payload.size() < kPixelCount) return {"it holds fewer than 64,000 pixels", {}};
      return {};
    default:
      return {"its type " + str(type) + " is not one the player decodes (11, 12, 13, 15, 16)", {}};
  }
}

// Reads the chunks of a frame whose header and size lie inside the file; returns the first
// reason to refuse the frame, or an empty text.
std::string readChunks(std::span<const std::uint8_t> frame, FrameSummary& summary,
                       std::set<std::string>& warnings) {
  // A bad payload does not stop the walk, because the chunk's size still leads to the next one and
  // all types should be listed. A bad size does stop it. In either case the earliest problem is
  // the one returned.
  std::string problem;
  std::size_t pos = kFrameHeaderBytes;
  for (std::size_t c = 1; c <= summary.chunkCount; ++c) {
    const std::string name = "chunk " + str(c) + " of " + str(summary.chunkCount);
    // Cannot wrap below zero: the caller guarantees room for the frame header, and pos moves only
    // by sizes that were found to fit.
    if (frame.size() - pos < kChunkHeaderBytes) {
      return problem.empty() ? name + " lies past the end of the frame" : problem;
    }
    const std::uint32_t size = u32At(frame, pos);
    const std::uint16_t type = u16At(frame, pos + 4);
    summary.chunkTypes.push_back(type);
    if (size < kChunkHeaderBytes || size > frame.size() - pos) {
      return problem.empty() ? name + " (type " + str(type) + ") claims " + str(size) +
                                   " bytes, which do not fit in the frame"
                             : problem;
    }
    if (type > 0xFF) warnings.insert("a chunk type above 255: the game reads its low byte only");
    ChunkFinding found =
        checkChunk(type, frame.subspan(pos + kChunkHeaderBytes, size - kChunkHeaderBytes));
    warnings.merge(found.warnings);
    if (!found.problem.empty() && problem.empty()) {
      problem = name + " (type " + str(type) + "): " + found.problem;
    }
    pos += size;
  }
  return problem;
}

// Reads each field that lies wholly inside the file, so a cut-off header still yields its first
// fields; the others keep their defaults.
void readHeader(std::span<const std::uint8_t> file, FliInfo& info) {
  const auto field = [&](std::size_t at, std::uint16_t& value) {
    if (file.size() >= at + 2) value = u16At(file, at);
  };
  if (file.size() >= 4) info.headerFileSize = u32At(file, 0);
  field(4, info.magic);
  field(6, info.frameCount);
  field(8, info.width);
  field(10, info.height);
  field(12, info.depth);
  field(14, info.flags);
  field(16, info.speed);
  info.headerComplete = file.size() >= kFileHeaderBytes;
}

// Walks the frames one after another; stops at the first one that cannot be stepped over and
// returns why, or an empty text when the walk reached the end of the file.
std::string readFrames(std::span<const std::uint8_t> file, FliInfo& info,
                       std::set<std::string>& warnings) {
  std::size_t offset = kFileHeaderBytes;
  // Runs to the end of the file rather than to the header's frame count, so that the ring frame
  // and anything after it are found.
  while (offset < file.size()) {
    const std::string name = "frame " + str(info.frames.size() + 1);
    const std::size_t left = file.size() - offset;
    if (left < kFrameHeaderBytes) {
      return "the file ends inside the header of " + name + " at byte " + str(file.size());
    }
    FrameSummary frame;
    frame.offset = offset;
    frame.size = u32At(file, offset);
    frame.magic = u16At(file, offset + 4);
    frame.chunkCount = u16At(file, offset + 6);
    if (frame.magic != kFrameMagic && frame.magic != kFrameMagicAlt) {
      return name + " has magic " + hex4(frame.magic) + ", not 0xF1FA";
    }
    // Besides rejecting nonsense, this guarantees that offset grows on every pass, so a size of 0
    // cannot loop forever.
    if (frame.size < kFrameHeaderBytes) {
      return name + " claims " + str(frame.size) + " bytes, less than its own header";
    }
    if (frame.size > left) {
      return name + " claims " + str(frame.size) + " bytes, but only " + str(left) +
             " are left in the file";
    }
    // Too large for the player, but still inside the file, so the frame is marked and the walk
    // goes on.
    if (frame.size > kMaxFrameBytes) {
      frame.problem = name + " is " + str(frame.size) + " bytes; the player takes at most 65,535";
    }
    const std::string chunkProblem = readChunks(file.subspan(offset, frame.size), frame, warnings);
    if (frame.problem.empty() && !chunkProblem.empty()) frame.problem = name + ", " + chunkProblem;
    for (const std::uint16_t type : frame.chunkTypes) ++info.chunkCounts[type];
    info.largestFrame = std::max<std::size_t>(info.largestFrame, frame.size);
    info.frames.push_back(std::move(frame));
    // The local summary has been moved away by now, so the size comes from the stored one.
    offset += info.frames.back().size;
  }
  return {};
}

// Gives the first reason in file order, and looks only at the frames the header counts; damage in
// the ring frame or later does not refuse the file. If the header counts 10 and the walk stopped
// after 7 good frames, the answer names both numbers and the reason for the stop.
std::string verdict(const FliInfo& info, const std::string& stop) {
  if (!info.headerComplete) {
    return "the file is " + str(info.bytesInFile) + " bytes, shorter than the 128-byte header";
  }
  if (info.magic != kFileMagic) return "the header magic is " + hex4(info.magic) + ", not 0xAF11";
  if (info.frameCount == 0) return "the header counts no frames";
  for (std::size_t i = 0; i < info.frameCount; ++i) {
    if (i >= info.frames.size()) {
      return "the header counts " + str(info.frameCount) + " frames, the file holds " +
             str(info.frames.size()) + (stop.empty() ? "" : " (" + stop + ")");
    }
    if (!info.frames[i].problem.empty()) return info.frames[i].problem;
  }
  return {};
}

void addWarnings(const FliInfo& info, const std::string& stop, std::set<std::string>& warnings) {
  // Where the header itself is the reason for refusal, comparing its fields would only add noise.
  if (!info.headerComplete || info.magic != kFileMagic || info.frameCount == 0) return;
  if (info.headerFileSize != info.bytesInFile) {
    warnings.insert("the header gives the file size as " + str(info.headerFileSize) +
                    ", the file has " + str(info.bytesInFile) + " bytes");
  }
  if (info.width != kWidth || info.height != kHeight || info.depth != 8) {
    warnings.insert("the header gives " + str(info.width) + "x" + str(info.height) + "x" +
                    str(info.depth) + "; the player takes every file as 320x200x8");
  }
  // With fewer frames than counted the verdict already tells of the shortage. With 10 counted and
  // 12 found, index 10 is the ring frame and one frame follows it.
  if (info.frames.size() >= info.frameCount) {
    if (!info.ringFrame) warnings.insert("there is no ring frame after the counted frames");
    if (info.frames.size() > info.frameCount + 1u) {
      warnings.insert(str(info.frames.size() - info.frameCount - 1u) +
                      " frame(s) follow the ring frame");
    }
    if (info.ringFrame && !info.frames[info.frameCount].problem.empty()) {
      warnings.insert("the ring frame, which the player never reads: " +
                      info.frames[info.frameCount].problem);
    }
    if (!stop.empty()) warnings.insert("after the counted frames " + stop);
  }
}

}  // namespace

FliInfo inspectFli(std::span<const std::uint8_t> file) {
  FliInfo info;
  info.bytesInFile = file.size();
  readHeader(file, info);
  // A set, so an oddity repeated in many frames is reported once; the final list is in
  // alphabetical order, not file order.
  std::set<std::string> warnings;
  std::string stop;
  if (info.headerComplete) stop = readFrames(file, info, warnings);
  // Has to be set before addWarnings, which reads it.
  info.ringFrame = info.frames.size() > info.frameCount;
  info.reason = verdict(info, stop);
  info.accepted = info.reason.empty();
  addWarnings(info, stop, warnings);
  info.warnings.assign(warnings.begin(), warnings.end());
  return info;
}

}  // namespace wtp1::fli

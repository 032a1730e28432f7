/*
 * Walks an FLI file from header to frames to chunks and sorts what it finds into one reason for
 * refusal and a set of warnings. Chunk payloads go through the player's own walkChunk, with
 * Oddities listening, so the judgement follows the player's decoding rules. inspectFli runs the
 * steps in order: the verdict needs the frames found and the reason the walk stopped, and the last
 * warnings need ringFrame. Problems are passed around as texts, where an empty one means that
 * nothing is wrong.
 */
#include "fli/fli_examine.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

#include "fli/fli_format.hpp"
#include "media/fli_chunks.hpp"
#include "platform/little_endian.hpp"

namespace wtp1::fli {
namespace {

using platform::readLe16;
using platform::readLe32;
namespace player = media::fli;

std::string hex4(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

std::string str(std::size_t value) {
  return std::to_string(value);
}

// 65535 as 65,535.
std::string thousands(std::size_t value) {
  const std::string digits = str(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 65535 gets one at i = 2, with
    // 3 left. The test for i > 0 keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// What one chunk check found: a reason to refuse, and oddities the player copes with.
struct ChunkFinding {
  // Empty when the player takes the chunk.
  std::string problem;
  std::set<std::string> warnings;
};

// Looks at what the player's walk of a chunk finds, for the oddities it copes with.
class Oddities {
 public:
  // Holds a reference, so the set must outlive this object.
  explicit Oddities(std::set<std::string>& warnings) : warnings_(warnings) {}

  void colours(std::size_t first, std::span<const std::uint8_t> rgb) {
    if (std::ranges::any_of(rgb, [](std::uint8_t v) { return v > 63; })) {
      warnings_.insert("a colour component is above 63");
    }
    // rgb holds three bytes a colour: 30 bytes from entry 250 are 10 colours and would end at 260,
    // past the 256 entries.
    if (first + rgb.size() / 3 > 256) {
      warnings_.insert("colour packets run past entry 255 and wrap");
    }
  }
  // The handlers with empty bodies are there for walkChunk to call; these events carry no oddity
  // to report.
  void coloursDone() {}
  void fill(int, int, int, std::uint8_t) {}
  void copy(int, int, std::span<const std::uint8_t>) {}
  void lineDone(int, int packets, int x) {
    // Tested before the width, so a line without packets gets this warning alone.
    if (packets == 0) {
      warnings_.insert(
          "a byte-run line has packet count 0: the game keeps it, other players decode it");
    } else if (x != kWidth) {
      warnings_.insert(
          "a byte-run line covers less than the width: other players read it differently");
    }
  }
  void black() {}

 private:
  std::set<std::string>& warnings_;
};

// Words a fault for the report. It is given the full 16-bit type, not the low byte the walk used,
// so the text shows what the file really holds.
std::string faultText(std::uint16_t type, const player::ChunkVerdict& verdict) {
  using player::ChunkFault;
  const auto line = static_cast<std::size_t>(verdict.line);
  switch (verdict.fault) {
    case ChunkFault::none:
      return {};
    case ChunkFault::noPacketCount:
      return "it has no packet count";
    case ChunkFault::noLineRange:
      return "it has no line range";
    case ChunkFault::noLines:
      return "it changes no lines";
    case ChunkFault::linesBelowPicture:
      return "lines " + str(line) + ".." +
             str(line + static_cast<std::size_t>(verdict.lineCount) - 1) +
             " reach below the picture";
    case ChunkFault::endsBeforeLine:
      return "its data ends before line " + str(line);
    case ChunkFault::cutShort:
      return "its data ends inside a packet";
    case ChunkFault::pastRightEdge:
      return "line " + str(line) + " writes past the right edge";
    case ChunkFault::tooFewPixels:
      return "it holds fewer than 64,000 pixels";
    case ChunkFault::unknownType:
      return "its type " + str(type) + " is not one the player decodes (11, 12, 13, 15, 16)";
  }
  return {};
}

ChunkFinding checkChunk(std::uint16_t type, std::span<const std::uint8_t> payload) {
  ChunkFinding found;
  // A type of 0x010B is therefore walked as 11.
  const auto lowByte = static_cast<std::uint8_t>(type & 0xFF);  // the game looks at it only
  // The size test comes first, as the count takes two bytes.
  if (lowByte == chunk::kColour && payload.size() >= 2 && readLe16(payload) > 0xFF) {
    found.warnings.insert("a colour chunk counts over 255 packets; the game reads the low byte");
  }
  Oddities oddities(found.warnings);
  // The walk fills found.warnings through oddities while its verdict becomes the problem.
  found.problem = faultText(type, player::walkChunk(lowByte, payload, oddities));
  if (!found.problem.empty()) found.warnings.clear();  // a refused chunk is reason enough
  return found;
}

// Reads the chunks of a frame whose header and size lie inside the file; returns the first
// reason to refuse the frame, or an empty text.
std::string readChunks(std::span<const std::uint8_t> frame, FrameSummary& summary,
                       std::set<std::string>& warnings) {
  // Keeps the first problem only. The walk goes on after a refused chunk, so the types and
  // warnings of later chunks are still collected.
  std::string problem;
  std::size_t pos = kFrameHeaderBytes;
  for (std::size_t c = 1; c <= summary.chunkCount; ++c) {
    const std::string name = "chunk " + str(c) + " of " + str(summary.chunkCount);
    const auto rest = frame.subspan(pos);
    if (!player::hasChunkHeader(rest)) {
      return problem.empty() ? name + " lies past the end of the frame" : problem;
    }
    const player::ChunkHeader header = player::readChunkHeader(rest);
    const std::uint32_t size = header.size;
    const std::uint16_t type = header.type;
    // Noted before the size is checked, so a chunk that does not fit is still counted by type.
    summary.chunkTypes.push_back(type);
    // Must come before the payload is cut out and pos moves on, since both rely on size. Without a
    // size that fits there is no next chunk to find, so the walk ends here.
    if (!player::chunkFitsFrame(header, rest)) {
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
    // The stored size includes the chunk's own header.
    pos += size;
  }
  return problem;
}

// Reads each field the file is long enough to hold and leaves the others at 0, so a cut-off file
// still shows what it has. With 9 bytes the frame count (bytes 6 and 7) is read, but the width (8
// and 9) is not.
void readHeader(std::span<const std::uint8_t> file, FliInfo& info) {
  const auto field = [&](std::size_t at, std::uint16_t& value) {
    if (file.size() >= at + 2) value = readLe16(file, at);
  };
  if (file.size() >= 4) info.headerFileSize = readLe32(file, 0);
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
  while (offset < file.size()) {
    const std::string name = "frame " + str(info.frames.size() + 1);
    const std::size_t left = file.size() - offset;
    // Past this test the header fields below can be read without leaving the file.
    if (left < kFrameHeaderBytes) {
      return "the file ends inside the header of " + name + " at byte " + str(file.size());
    }
    FrameSummary frame;
    frame.offset = offset;
    frame.size = readLe32(file, offset);
    frame.magic = readLe16(file, offset + 4);
    frame.chunkCount = readLe16(file, offset + 6);
    if (!player::isFrameMagic(frame.magic)) {
      return name + " has magic " + hex4(frame.magic) + ", not 0xF1FA";
    }
    // Without this a frame of size 0 would leave offset where it is and the loop would never end.
    if (frame.size < kFrameHeaderBytes) {
      return name + " claims " + str(frame.size) + " bytes, less than its own header";
    }
    // Compared with the bytes left, so no sum of offset and size can overflow.
    if (frame.size > left) {
      return name + " claims " + str(frame.size) + " bytes, but only " + str(left) +
             " are left in the file";
    }
    // Too large to play but still inside the file, so the frame is marked and stepped over rather
    // than ending the walk.
    if (!player::isPlayableFrameSize(frame.size)) {
      frame.problem = name + " is " + str(frame.size) + " bytes; the player takes at most " +
                      thousands(player::kLargestFrameBytes);
    }
    const std::string chunkProblem = readChunks(file.subspan(offset, frame.size), frame, warnings);
    // The frame's own size problem goes before those of its chunks.
    if (frame.problem.empty() && !chunkProblem.empty()) frame.problem = name + ", " + chunkProblem;
    for (const std::uint16_t type : frame.chunkTypes) ++info.chunkCounts[type];
    info.largestFrame = std::max<std::size_t>(info.largestFrame, frame.size);
    info.frames.push_back(std::move(frame));
    // frame has been moved from, so the size comes from the stored one.
    offset += info.frames.back().size;
  }
  return {};
}

// The first reason to refuse the file, in the order header, then counted frames. If the header
// counts 10 frames, the file holds 7 and frame 3 is bad, frame 3 is named, not the shortage.
// Frames after the counted ones are not looked at.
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
  // Without a usable header these comparisons would mean little. Warnings the frame walk has
  // already put in the set stay.
  if (!info.headerComplete || info.magic != kFileMagic || info.frameCount == 0) return;
  if (info.headerFileSize != info.bytesInFile) {
    warnings.insert("the header gives the file size as " + str(info.headerFileSize) +
                    ", the file has " + str(info.bytesInFile) + " bytes");
  }
  if (info.width != kWidth || info.height != kHeight || info.depth != 8) {
    warnings.insert("the header gives " + str(info.width) + "x" + str(info.height) + "x" +
                    str(info.depth) + "; the player takes every file as 320x200x8");
  }
  // Fewer frames than counted are a reason for refusal, which verdict gives.
  if (info.frames.size() >= info.frameCount) {
    if (!info.ringFrame) warnings.insert("there is no ring frame after the counted frames");
    // With 10 counted and 13 found, index 10 is the ring frame and 2 follow it.
    if (info.frames.size() > info.frameCount + 1u) {
      warnings.insert(str(info.frames.size() - info.frameCount - 1u) +
                      " frame(s) follow the ring frame");
    }
    // ringFrame means there are more frames than counted, so the index is valid.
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
  std::set<std::string> warnings;
  std::string stop;
  // The frames start right after the header, so they are walked only when it is complete, though
  // even when its magic is wrong.
  if (info.headerComplete) stop = readFrames(file, info, warnings);
  info.ringFrame = info.frames.size() > info.frameCount;
  info.reason = verdict(info, stop);
  info.accepted = info.reason.empty();
  addWarnings(info, stop, warnings);
  // The set drops repeats, so an oddity found in many chunks is listed once, and the list comes
  // out sorted by text.
  info.warnings.assign(warnings.begin(), warnings.end());
  return info;
}

}  // namespace wtp1::fli

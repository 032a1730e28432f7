#include "fli/fli_writer.hpp"

// Algorithms in their iterator forms: the page's importer builds this file with Emscripten's
// standard library, which has no ranges algorithms yet.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/little_endian.hpp"

namespace wtp1::fli {
namespace {

// Signed size bytes: byte run counts up to 127 repeats and 128 literals, line delta the other
// way round. A size of 0 would mean 256 to the game but nothing to other readers: never written.
constexpr std::size_t kMaxPositive = 127;
constexpr std::size_t kMaxNegative = 128;
// A skip and a line's packet count are stored in one byte each.
constexpr std::size_t kMaxSkip = 255;
constexpr std::size_t kMaxLinePackets = 255;
// The header counts frames in 16 bits.
constexpr std::size_t kMaxFrames = 0xFFFF;

// A gap of up to this many unchanged pixels is cheaper rewritten than skipped by a new packet.
constexpr std::size_t kMaxMergedGap = 2;

// Counts and sizes of the encoder, in the format's 16 and 32 bits.
void putU16(std::vector<std::uint8_t>& out, std::size_t value) {
  platform::appendLe16(out, static_cast<std::uint16_t>(value));
}

void putU32(std::vector<std::uint8_t>& out, std::size_t value) {
  platform::appendLe32(out, static_cast<std::uint32_t>(value));
}

void setU32(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
  platform::writeLe32(out, at, static_cast<std::uint32_t>(value));
}

// The two's complement byte of -n, for n from 1 to 128: 5 gives 251 and 128 gives 128.
std::uint8_t negated(std::size_t n) {
  return static_cast<std::uint8_t>(256 - n);
}

// `from` must lie inside the line, so the result is at least 1. A run longer than `limit` goes on
// in the caller's next packet: 320 equal pixels under a limit of 127 come out as 127, 127 and 66.
std::size_t runLength(std::span<const std::uint8_t> line, std::size_t from, std::size_t limit) {
  std::size_t n = 1;
  while (from + n < line.size() && n < limit && line[from + n] == line[from]) ++n;
  return n;
}

// Chunks are padded to an even size; readers step by the size, so the pad byte is never read.
void appendChunk(std::vector<std::uint8_t>& out, std::uint16_t type,
                 std::span<const std::uint8_t> payload) {
  // The stored size counts the header and the pad byte: a 5-byte payload gives 6 + 5 + 1 = 12.
  const std::size_t size = kChunkHeaderBytes + payload.size() + (payload.size() & 1);
  putU32(out, size);
  putU16(out, type);
  out.insert(out.end(), payload.begin(), payload.end());
  if (payload.size() & 1) out.push_back(0);
}

void checkFrame(const IndexedFrame& frame, const std::string& name) {
  if (frame.pixels.size() != kPixelCount) {
    throw std::invalid_argument(name + " has " + std::to_string(frame.pixels.size()) +
                                " pixels, not 320x200");
  }
  for (const Rgb& rgb : frame.palette) {
    if (std::any_of(rgb.begin(), rgb.end(), [](std::uint8_t v) { return v > 63; })) {
      throw std::invalid_argument(name + " has a palette component above 63");
    }
  }
}

std::span<const std::uint8_t> row(std::span<const std::uint8_t> pixels, int y) {
  return pixels.subspan(static_cast<std::size_t>(y) * kWidth, kWidth);
}

struct PixelChunk {
  std::uint16_t type;
  std::vector<std::uint8_t> payload;
};

// The cheapest chunk that turns `previous` (none: unknown contents) into `current`.
std::optional<PixelChunk> pixelChunk(std::span<const std::uint8_t> previous,
                                     std::span<const std::uint8_t> current) {
  const bool hasPrevious = !previous.empty();
  if (hasPrevious && std::equal(previous.begin(), previous.end(), current.begin(), current.end()))
    return std::nullopt;
  if (std::all_of(current.begin(), current.end(), [](std::uint8_t p) { return p == 0; })) {
    return PixelChunk{chunk::kBlack, {}};
  }
  PixelChunk best{chunk::kByteRun, byteRunPayload(current)};
  if (hasPrevious) {
    if (auto delta = lineDeltaPayload(previous, current);
        delta && delta->size() <= best.payload.size()) {
      best = {chunk::kLineDelta, std::move(*delta)};
    }
  }
  if (kPixelCount < best.payload.size()) best = {chunk::kCopy, {current.begin(), current.end()}};
  return best;
}

}  // namespace

void appendByteRunLine(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out) {
  if (line.size() > static_cast<std::size_t>(kWidth)) {
    throw std::invalid_argument("byte-run line wider than the picture");
  }
  // An index, not a pointer, because the appends below may move the vector's storage.
  const std::size_t countAt = out.size();
  out.push_back(0);
  std::size_t packets = 0;
  std::size_t literalStart = 0;
  std::size_t literalLength = 0;
  const auto flushLiteral = [&] {
    if (literalLength == 0) return;
    out.push_back(negated(literalLength));
    out.insert(out.end(), line.begin() + static_cast<std::ptrdiff_t>(literalStart),
               line.begin() + static_cast<std::ptrdiff_t>(literalStart + literalLength));
    ++packets;
    literalLength = 0;
  };
  for (std::size_t x = 0; x < line.size();) {
    // With no literal open, a run of 2 takes 2 bytes instead of 3. Inside a literal, a run of 3
    // takes 2 bytes plus the size byte of the literal that follows, which saves nothing; 4 is the
    // first length that does.
    const std::size_t run = runLength(line, x, kMaxPositive);
    // Breaking a literal for a run costs a packet byte on each side of it.
    if (run >= (literalLength == 0 ? 2u : 4u)) {
      flushLiteral();
      out.push_back(static_cast<std::uint8_t>(run));
      out.push_back(line[x]);
      ++packets;
      x += run;
      continue;
    }
    if (literalLength == 0) literalStart = x;
    ++literalLength;
    ++x;
    if (literalLength == kMaxNegative) flushLiteral();
  }
  // A literal that reaches the end of the line is still pending here.
  flushLiteral();
  // Width 320 needs at most 161 packets: every packet but a lone literal holds two pixels or more.
  out[countAt] = static_cast<std::uint8_t>(packets);
}

// Finds spans of changed pixels and codes each as literals and runs, with skips counted from the
// end of the last packet. If only pixels 4 to 6 change, to 1 2 3, the line becomes 1, 4, 3, 1 2 3:
// one packet, skip 4, three literal pixels.
void appendDeltaLine(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current,
                     std::vector<std::uint8_t>& out) {
  if (current.size() != previous.size() || current.size() > static_cast<std::size_t>(kWidth)) {
    throw std::invalid_argument("delta lines of unequal length or wider than the picture");
  }
  const std::size_t width = current.size();
  const std::size_t countAt = out.size();
  out.push_back(0);
  std::size_t packets = 0;
  std::size_t x = 0;  // where the reader stands after the packets so far
  // The skip is relative to x, so `at` may be at most 255 beyond it, and the caller must move x
  // past the packet's pixels afterwards.
  const auto packetHeader = [&](std::size_t at, std::uint8_t size) {
    out.push_back(static_cast<std::uint8_t>(at - x));
    out.push_back(size);
    ++packets;
  };
  const auto differs = [&](std::size_t i) { return previous[i] != current[i]; };

  std::size_t i = 0;
  while (i < width) {
    if (!differs(i)) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;  // changed span [i, end), unchanged gaps of kMaxMergedGap included
    // `end` moves along with the loop, so a chain of close changes forms one span. Changes at 10
    // and 13 are joined; changes at 10 and 14 are not.
    for (std::size_t k = end; k < width && k - end <= kMaxMergedGap; ++k) {
      if (differs(k)) end = k + 1;
    }
    // A skip above 255 needs a packet between: rewrite one unchanged pixel 255 along.
    while (i - x > kMaxSkip) {
      // Pixels from x up to i are unchanged, so rewriting one alters nothing on screen. For a
      // first change at 300 this writes skip 255 and one pixel, x becomes 256, and the next packet
      // skips 44.
      packetHeader(x + kMaxSkip, 1);
      out.push_back(current[x + kMaxSkip]);
      x += kMaxSkip + 1;
    }
    // Cut at `end` so that a run cannot spread into the unchanged pixels behind the span;
    // positions still count from the start of the line.
    const std::span<const std::uint8_t> span = current.first(end);
    std::size_t literalStart = i;
    std::size_t literalLength = 0;
    const auto flushLiteral = [&] {
      if (literalLength == 0) return;
      packetHeader(literalStart, static_cast<std::uint8_t>(literalLength));
      out.insert(out.end(), current.begin() + static_cast<std::ptrdiff_t>(literalStart),
                 current.begin() + static_cast<std::ptrdiff_t>(literalStart + literalLength));
      x = literalStart + literalLength;
      literalLength = 0;
    };
    for (std::size_t p = i; p < end;) {
      // Inside a literal, a run of 5 would cost 5 bytes and gain nothing, so 6 is the first length
      // taken.
      const std::size_t run = runLength(span, p, kMaxNegative);
      // A run packet costs 3 bytes, and 2 more when it splits a literal in two.
      if (run >= (literalLength == 0 ? 3u : 6u)) {
        flushLiteral();
        packetHeader(p, negated(run));
        out.push_back(current[p]);
        x = p + run;
        p += run;
        continue;
      }
      if (literalLength == 0) literalStart = p;
      ++literalLength;
      ++p;
      if (literalLength == kMaxPositive) flushLiteral();
    }
    flushLiteral();
    i = end;
  }
  // Width 320 needs far fewer: spans are 3 pixels apart and packets hold 1 pixel only next to
  // a run of 6 or more.
  if (packets > kMaxLinePackets) throw std::logic_error("delta line with over 255 packets");
  out[countAt] = static_cast<std::uint8_t>(packets);
}

// Codes each stretch of changed entries as skip, count and colours. If only entries 3 and 4
// change, the payload is 1 0, 3, 2 and six component bytes.
std::vector<std::uint8_t> colourPayload(const Palette* previous, const Palette& current) {
  std::vector<std::uint8_t> out;
  // Room for the 16-bit packet count; its high byte stays 0.
  putU16(out, 0);
  std::size_t packets = 0;
  std::size_t colour = 0;  // the reader's next entry
  std::size_t i = 0;
  while (i < current.size()) {
    if (previous != nullptr && (*previous)[i] == current[i]) {
      ++i;
      continue;
    }
    // One unchanged entry is enough to end the packet: a new packet costs 2 bytes, rewriting the
    // entry 3.
    std::size_t end = i + 1;
    while (end < current.size() && (previous == nullptr || (*previous)[end] != current[end])) ++end;
    out.push_back(static_cast<std::uint8_t>(i - colour));
    out.push_back(static_cast<std::uint8_t>(end - i));  // 256 wraps to 0, which means 256
    for (std::size_t c = i; c < end; ++c)
      out.insert(out.end(), current[c].begin(), current[c].end());
    ++packets;
    colour = end;
    i = end;
  }
  // Drops the reserved count as well, so the caller can tell from an empty payload that no chunk
  // is needed.
  if (packets == 0) return {};
  out[0] = static_cast<std::uint8_t>(packets);  // at most 128: packets are 2 entries apart
  return out;
}

std::vector<std::uint8_t> byteRunPayload(std::span<const std::uint8_t> pixels) {
  if (pixels.size() != kPixelCount) throw std::invalid_argument("byte run needs 320x200 pixels");
  std::vector<std::uint8_t> out;
  out.reserve(kPixelCount / 4);
  for (int y = 0; y < kHeight; ++y) appendByteRunLine(row(pixels, y), out);
  return out;
}

std::optional<std::vector<std::uint8_t>> lineDeltaPayload(std::span<const std::uint8_t> previous,
                                                          std::span<const std::uint8_t> current) {
  if (previous.size() != kPixelCount || current.size() != kPixelCount) {
    throw std::invalid_argument("line delta needs two 320x200 pictures");
  }
  int first = 0;
  const auto sameRow = [&](int y) {
    const auto before = row(previous, y);
    const auto now = row(current, y);
    return std::equal(before.begin(), before.end(), now.begin(), now.end());
  };
  while (first < kHeight && sameRow(first)) ++first;
  if (first == kHeight) return std::nullopt;
  int last = kHeight - 1;
  while (sameRow(last)) --last;
  std::vector<std::uint8_t> out;
  putU16(out, static_cast<std::size_t>(first));
  putU16(out, static_cast<std::size_t>(last - first + 1));
  for (int y = first; y <= last; ++y) appendDeltaLine(row(previous, y), row(current, y), out);
  return out;
}

namespace {

std::vector<std::uint8_t> encodeCheckedFrame(const IndexedFrame* previous,
                                             const IndexedFrame& current) {
  std::vector<std::uint8_t> out(kFrameHeaderBytes, 0);
  std::size_t chunks = 0;
  const auto colours = colourPayload(previous ? &previous->palette : nullptr, current.palette);
  if (!colours.empty()) {
    appendChunk(out, chunk::kColour, colours);
    ++chunks;
  }
  const std::span<const std::uint8_t> before =
      previous ? std::span<const std::uint8_t>(previous->pixels) : std::span<const std::uint8_t>();
  if (const auto picture = pixelChunk(before, current.pixels)) {
    appendChunk(out, picture->type, picture->payload);
    ++chunks;
  }
  // A full palette and a copy chunk come to 64,800 bytes, well inside the limit.
  if (out.size() > kMaxFrameBytes) throw std::logic_error("frame above the size limit");
  setU32(out, 0, out.size());
  platform::writeLe16(out, 4, kFrameMagic);
  out[6] = static_cast<std::uint8_t>(chunks);
  return out;
}

// The length is 128 bytes whatever the values, so the final header fits exactly over the
// provisional one.
std::vector<std::uint8_t> fileHeader(std::size_t frames, std::size_t fileSize,
                                     std::uint16_t speed) {
  std::vector<std::uint8_t> out;
  putU32(out, fileSize);
  putU16(out, kFileMagic);
  putU16(out, frames);
  putU16(out, kWidth);
  putU16(out, kHeight);
  putU16(out, 8);  // bits per pixel
  putU16(out, 0);  // flags
  putU16(out, speed);
  out.resize(kFileHeaderBytes, 0);
  return out;
}

}  // namespace

std::vector<std::uint8_t> encodeFrame(const IndexedFrame* previous, const IndexedFrame& current) {
  if (previous != nullptr) checkFrame(*previous, "the previous frame");
  checkFrame(current, "the frame");
  return encodeCheckedFrame(previous, current);
}

std::vector<std::uint8_t> encodeFli(std::span<const IndexedFrame> frames,
                                    const EncodeOptions& options) {
  if (frames.empty()) throw std::invalid_argument("an animation needs at least one frame");
  if (frames.size() > kMaxFrames) throw std::invalid_argument("more than 65,535 frames");
  for (std::size_t i = 0; i < frames.size(); ++i) {
    checkFrame(frames[i], "frame " + std::to_string(i + 1));
  }
  std::vector<std::uint8_t> out;
  FliStream stream(
      [&out](std::span<const std::uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
      },
      options);
  for (const IndexedFrame& frame : frames) stream.add(frame);
  const auto header = stream.finish();
  std::copy(header.begin(), header.end(), out.begin());
  return out;
}

FliStream::FliStream(Sink sink, const EncodeOptions& options)
    : sink_(std::move(sink)), options_(options) {
  emit(fileHeader(0, 0, options_.speed));
}

// Output has to go through here, because bytes_ becomes the file size in the header.
void FliStream::emit(std::span<const std::uint8_t> bytes) {
  sink_(bytes);
  bytes_ += bytes.size();
}

void FliStream::add(const IndexedFrame& frame, int times) {
  if (finished_) throw std::logic_error("a frame after the ring frame");
  if (times < 1) throw std::invalid_argument("a frame shown no times");
  // frames_ never exceeds kMaxFrames, so the subtraction cannot wrap: with 65,530 frames in, 5
  // more pass and 6 are refused. The checks come before the first emit, so a refused call writes
  // nothing.
  if (static_cast<std::size_t>(times) > kMaxFrames - frames_) {
    throw std::invalid_argument("more than 65,535 frames");
  }
  checkFrame(frame, "frame " + std::to_string(frames_ + 1));
  // Must run before last_ is replaced, as it codes the change from the old one. The first frame
  // has nothing to build on and carries its full palette.
  emit(encodeCheckedFrame(frames_ == 0 ? nullptr : &last_, frame));
  if (frames_ == 0) first_ = frame;
  last_ = frame;
  if (times > 1) {
    // Comparing the frame with itself yields a bare frame header, encoded once and sent times - 1
    // times.
    const auto unchanged = encodeCheckedFrame(&last_, last_);
    for (int i = 1; i < times; ++i) emit(unchanged);
  }
  frames_ += static_cast<std::size_t>(times);
}

std::vector<std::uint8_t> FliStream::finish() {
  if (frames_ == 0) throw std::invalid_argument("an animation needs at least one frame");
  // A second call writes no second ring frame and returns the same header again.
  if (!finished_) {
    emit(encodeCheckedFrame(&last_, first_));  // the ring frame, left out of the frame count
    finished_ = true;
  }
  // bytes_ includes the ring frame although frames_ does not.
  return fileHeader(frames_, bytes_, options_.speed);
}

}  // namespace wtp1::fli

#pragma once
// Writes 320x200 indexed frames as an FLI file that the game's player and any other FLI reader
// play: the first frame as a full palette plus a byte-run picture, every later frame as the
// smallest of line delta, byte run, copy or black against the one before, and a closing ring
// frame (last back to first) that the header's frame count leaves out.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "fli/fli_format.hpp"

namespace wtp1::fli {

struct IndexedFrame {
  std::vector<std::uint8_t> pixels;  // kPixelCount indexes, row by row
  Palette palette{};                 // 6-bit components 0..63
};

struct EncodeOptions {
  std::uint16_t speed = kDefaultSpeed;  // header speed in 1/70 s
};

// Throws std::invalid_argument for no frames, more than 65,535 frames, a picture that is not
// 320x200 or a palette component above 63. The output depends on nothing but the arguments.
std::vector<std::uint8_t> encodeFli(std::span<const IndexedFrame> frames,
                                    const EncodeOptions& options = {});

// The same file as encodeFli, handed to `sink` piece by piece while only the first and the last
// frame are held. The header goes first with its count and size 0; finish() gives it as it
// must stand at the start of the file. Throws std::invalid_argument as encodeFli does.
class FliStream {
 public:
  using Sink = std::function<void(std::span<const std::uint8_t>)>;
  explicit FliStream(Sink sink, const EncodeOptions& options = {});

  // `frame` for `times` frames in a row (1 or more); the repeats are empty frames.
  void add(const IndexedFrame& frame, int times = 1);
  // Writes the ring frame; returns the header with the frame count and the file size.
  std::vector<std::uint8_t> finish();

  std::size_t frameCount() const { return frames_; }
  std::size_t byteCount() const { return bytes_; }

 private:
  void emit(std::span<const std::uint8_t> bytes);

  Sink sink_;
  EncodeOptions options_;
  IndexedFrame first_;
  IndexedFrame last_;
  std::size_t frames_ = 0;
  std::size_t bytes_ = 0;
  bool finished_ = false;
};

// One frame record (16-byte header and chunks) turning `previous` into `current`; no previous
// frame means a frame that stands alone. An unchanged frame has no chunks.
std::vector<std::uint8_t> encodeFrame(const IndexedFrame* previous, const IndexedFrame& current);

// Chunk payloads, without the 6-byte chunk header.

// Colour packets for the entries that differ from `previous` (all 256 without one); empty when
// nothing changed.
std::vector<std::uint8_t> colourPayload(const Palette* previous, const Palette& current);

// All 200 lines run-length coded.
std::vector<std::uint8_t> byteRunPayload(std::span<const std::uint8_t> pixels);

// The changed lines from the first to the last changed one; none when the pictures are equal.
std::optional<std::vector<std::uint8_t>> lineDeltaPayload(std::span<const std::uint8_t> previous,
                                                          std::span<const std::uint8_t> current);

// One line of a byte-run chunk: packet count, then packets. At most kWidth pixels.
void appendByteRunLine(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out);

// One line of a line-delta chunk: packet count, then packets of (skip, size, data); a single 0
// byte for an unchanged line. At most kWidth pixels, both lines of equal length.
void appendDeltaLine(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current,
                     std::vector<std::uint8_t>& out);

}  // namespace wtp1::fli

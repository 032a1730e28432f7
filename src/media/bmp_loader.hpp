#pragma once
// The full-screen background pictures: a BMP file into page 0, its colours into paletteCopy and
// the DAC.
//
// Only one layout is taken: "BM", pixels at 1,078, a 40-byte information header, 320 x 200
// bottom-up, one plane of 8 bits, uncompressed, a full table of 256 colours, and at least the
// 65,078 bytes that layout needs (bytes after it are ignored). The loader reads the file at those
// fixed offsets, so any other file would come out as noise; it checks the header first and
// refuses such a file, leaving page 0, paletteCopy, the DAC and the buffer as they were, just as
// for a file that is missing or cannot be read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "display/display.hpp"
#include "platform/pc.hpp"

namespace wtp1::media {

inline constexpr std::size_t kBmpHeaderBytes = 54;  // file header and information header
inline constexpr std::size_t kBmpColourTableOffset = kBmpHeaderBytes;
inline constexpr std::size_t kBmpColourTableBytes = 256 * 4;  // blue, green, red, unused
inline constexpr std::size_t kBmpPixelOffset = kBmpColourTableOffset + kBmpColourTableBytes;
inline constexpr std::size_t kBmpPixelBytes = 320 * 200;
inline constexpr std::size_t kBmpFileBytes = kBmpPixelOffset + kBmpPixelBytes;

// Whether a file of fileSize bytes that starts with these bytes is of the one layout the loader
// reads. Fewer than kBmpHeaderBytes bytes are never.
bool IsAcceptedBmpLayout(std::span<const std::uint8_t> header, std::uint64_t fileSize);

// paletteFlag 1 sets all 256 DAC entries, any other value only 240..255 (the caller fades the
// rest in toward paletteCopy). pageOffset is added to page 0's offsets. The name ends at its
// first NUL; an empty name loads nothing. buffer receives the file's 64,000 pixel bytes; a
// smaller one loads nothing.
void LoadBmpPicture(platform::Pc& pc, display::Display& display, std::int16_t paletteFlag,
                    std::int16_t pageOffset, const std::string& fileNameWithNul,
                    std::span<std::uint8_t> buffer);

}  // namespace wtp1::media

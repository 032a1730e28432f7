/*
 * Reads a 320 x 200 picture of 256 colours from a BMP file and puts it on a planar VGA page.
 * LoadBmpPicture opens the file; readPicture checks the layout, converts the colour table into a
 * local palette and reads the pixels into the caller's buffer. Only when all of that has succeeded
 * are the palette copy, the page and the DAC written, in that order.
 */
#include "media/bmp_loader.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "platform/little_endian.hpp"

namespace wtp1::media {

namespace {

using platform::Dos;
using platform::DosError;
using platform::readLe16;
using platform::readLe32;
using platform::Vga;

constexpr int kRows = 200;
constexpr int kPixelsPerRow = 320;
// Each plane holds every fourth pixel of a row: 320 / 4 = 80 bytes.
constexpr int kBytesPerPlaneRow = 80;
constexpr int kPlanes = 4;
constexpr std::uint8_t kFirstInterfaceColour = 240;
constexpr std::size_t kInterfaceColours = 16;

// Field offsets in the 54-byte header.
constexpr std::size_t kSignature = 0;
constexpr std::size_t kPixelOffsetField = 10;
constexpr std::size_t kInfoSize = 14;
constexpr std::size_t kWidth = 18;
constexpr std::size_t kHeight = 22;  // negative: top-down
constexpr std::size_t kPlaneCount = 26;
constexpr std::size_t kBitsPerPixel = 28;
constexpr std::size_t kCompression = 30;
constexpr std::size_t kColoursUsed = 46;  // 0: all 256

// Closed on every way out; a close that fails cannot undo anything the read did.
class ReadHandle {
 public:
  // If the open throws, the object was never built and its destructor does not run, so there is no
  // handle to close.
  ReadHandle(Dos& dos, std::string_view name)
      : dos_(dos), handle_(dos.open(name, platform::OpenMode::Read)) {}
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  // A destructor is noexcept, so a DosError let out of here would end the program.
  ~ReadHandle() {
    try {
      dos_.close(handle_);
    } catch (const DosError&) {
    }
  }
  int get() const { return handle_; }

 private:
  Dos& dos_;
  int handle_;
};

bool readExactly(Dos& dos, int handle, std::span<std::uint8_t> out) {
  return dos.read(handle, out) == out.size();
}

// The file stores blue, green, red and an unused byte, 8 bits each; the DAC takes red, green, blue
// in 6 bits. The shift maps 0..255 to 0..63: bytes 0, 128, 255 become red 63, green 32, blue 0.
void convertColourTable(std::span<const std::uint8_t, kBmpColourTableBytes> table,
                        display::Palette& palette) {
  for (std::size_t entry = 0; entry < 256; ++entry) {
    const auto bgr = table.subspan(4 * entry, 3);
    palette[3 * entry] = static_cast<std::uint8_t>(bgr[2] >> 2);
    palette[3 * entry + 1] = static_cast<std::uint8_t>(bgr[1] >> 2);
    palette[3 * entry + 2] = static_cast<std::uint8_t>(bgr[0] >> 2);
  }
}

// The size is taken before anything is read, so a short file is refused before the buffer
// changes. Only a disk failing during the pixel read can leave part of the pixels in the buffer.
bool readPicture(Dos& dos, int handle, display::Palette& palette, std::span<std::uint8_t> pixels) {
  // Seeking to the end yields the size; the position must then go back for the header read.
  const std::uint32_t fileSize = dos.seek(handle, 0, platform::SeekOrigin::End);
  dos.seek(handle, 0, platform::SeekOrigin::Start);
  std::array<std::uint8_t, kBmpHeaderBytes> header{};
  if (!readExactly(dos, handle, header) || !IsAcceptedBmpLayout(header, fileSize)) return false;
  dos.seek(handle, static_cast<std::int32_t>(kBmpColourTableOffset), platform::SeekOrigin::Start);
  std::array<std::uint8_t, kBmpColourTableBytes> table{};
  if (!readExactly(dos, handle, table)) return false;
  convertColourTable(table, palette);
  // No seek is needed: the table ended at 54 + 1,024 = 1,078, where the pixels start.
  return readExactly(dos, handle, pixels);
}

// The file's first row is the bottom row of the screen; one map-mask change per plane.
void copyToPage(Vga& vga, std::uint16_t pageOffset, std::span<const std::uint8_t> pixels) {
  for (int plane = 0; plane < kPlanes; ++plane) {
    // The low byte picks the sequencer register and the high byte is its new value: plane 2 gives
    // 0x0400 plus the index.
    vga.outWord(Vga::kSequencerIndexPort,
                static_cast<std::uint16_t>((1 << plane) << 8 | Vga::kMapMask));
    for (int row = 0; row < kRows; ++row) {
      const auto source = pixels.subspan(static_cast<std::size_t>(row * kPixelsPerRow));
      // File row 0 lands at offset 199 * 80 = 15,920 and file row 199 at 0.
      const int target = pageOffset + (kRows - 1 - row) * kBytesPerPlaneRow;
      for (int column = 0; column < kBytesPerPlaneRow; ++column) {
        vga.writeMemory(static_cast<std::uint16_t>(target + column),
                        source[static_cast<std::size_t>(4 * column + plane)]);
      }
    }
  }
}

void writeDac(Vga& vga, std::int16_t paletteFlag, const display::Palette& palette) {
  // For the interface colours alone this comes to components 720..767; the DAC moves on to the
  // next entry by itself after three components.
  const std::size_t first = paletteFlag == 1 ? 0 : kFirstInterfaceColour;
  const std::size_t count = paletteFlag == 1 ? 256 : kInterfaceColours;
  vga.writeDacWriteIndex(static_cast<std::uint8_t>(first));
  for (const std::uint8_t component : std::span{palette}.subspan(3 * first, 3 * count)) {
    vga.writeDacData(component);
  }
}

}  // namespace

bool IsAcceptedBmpLayout(std::span<const std::uint8_t> header, std::uint64_t fileSize) {
  // Comes first, so that the fixed offsets below lie inside the header.
  if (header.size() < kBmpHeaderBytes || fileSize < kBmpFileBytes) return false;
  const std::uint32_t coloursUsed = readLe32(header, kColoursUsed);
  // The height is compared unsigned, so the -200 of a top-down file reads as 4,294,967,096 and is
  // refused.
  return header[kSignature] == 'B' && header[kSignature + 1] == 'M' &&
         readLe32(header, kPixelOffsetField) == kBmpPixelOffset &&
         readLe32(header, kInfoSize) == 40 &&
         readLe32(header, kWidth) == static_cast<std::uint32_t>(kPixelsPerRow) &&
         readLe32(header, kHeight) == static_cast<std::uint32_t>(kRows) &&
         readLe16(header, kPlaneCount) == 1 && readLe16(header, kBitsPerPixel) == 8 &&
         readLe32(header, kCompression) == 0 && (coloursUsed == 0 || coloursUsed == 256);
}

void LoadBmpPicture(platform::Pc& pc, display::Display& display, std::int16_t paletteFlag,
                    std::int16_t pageOffset, const std::string& fileNameWithNul,
                    std::span<std::uint8_t> buffer) {
  const std::string_view name =
      std::string_view{fileNameWithNul}.substr(0, fileNameWithNul.find('\0'));
  // first() needs at least that many bytes in the buffer, so the size is checked before it.
  if (name.empty() || buffer.size() < kBmpPixelBytes) return;
  const auto pixels = buffer.first(kBmpPixelBytes);
  display::Palette palette{};
  try {
    const ReadHandle file(pc.dos, name);
    if (!readPicture(pc.dos, file.get(), palette, pixels)) return;
  } catch (const DosError&) {
    return;
  }
  display.paletteCopy() = palette;
  copyToPage(display.vga(), static_cast<std::uint16_t>(pageOffset), pixels);
  writeDac(display.vga(), paletteFlag, palette);
}

}  // namespace wtp1::media

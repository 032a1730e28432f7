#pragma once
// The VGA card and its video BIOS, register by register: four planes of 64 KB behind the A000h
// window, sequencer, graphics controller with write modes and latches, CRT controller, DAC and
// the retrace status, plus the BIOS mode sets, palette blocks and text output.
//
// Chained addressing (chain-4, mode 13h before it is unchained) puts address a in plane a & 3 at
// offset a >> 2, so a picture drawn chained and the same pixels drawn unchained coincide; the
// display always reads pixel (x, y) from plane x & 3 at start + 80 y + x / 4.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time.hpp"
#include "platform/vga_palette.hpp"
#include "platform/vga_text.hpp"

namespace wtp1::platform {

// The modes the BIOS mode set knows; any other number is ignored, as a BIOS does.
enum class VideoMode : std::uint8_t {
  text80x25 = 0x03,
  graphics640x480 = 0x12,  // shown as its BIOS text layer of 80x30 cells
  graphics320x200 = 0x13,
};

// One picture of the screen for the front ends: colour indexes and the palette they mean.
struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height indexes, row by row
  std::array<Rgb, 256> palette{};    // 8-bit components
  bool textMode = false;
  std::vector<std::string> textRows;  // code page 437, one per row, text modes only
};

class Vga {
 public:
  static constexpr std::size_t kPlaneSize = 65'536;
  static constexpr std::size_t kPlaneCount = 4;

  // I/O ports.
  static constexpr std::uint16_t kPelMaskPort = 0x3C6;
  static constexpr std::uint16_t kDacReadIndexPort = 0x3C7;  // reading it gives the DAC state
  static constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
  static constexpr std::uint16_t kDacDataPort = 0x3C9;
  static constexpr std::uint16_t kSequencerIndexPort = 0x3C4;
  static constexpr std::uint16_t kSequencerDataPort = 0x3C5;
  static constexpr std::uint16_t kGraphicsIndexPort = 0x3CE;
  static constexpr std::uint16_t kGraphicsDataPort = 0x3CF;
  static constexpr std::uint16_t kCrtcIndexPort = 0x3D4;
  static constexpr std::uint16_t kCrtcDataPort = 0x3D5;
  static constexpr std::uint16_t kInputStatus1Port = 0x3DA;

  // Sequencer registers.
  static constexpr std::uint8_t kMapMask = 0x02;
  static constexpr std::uint8_t kMemoryMode = 0x04;  // bit 3 chain-4, bit 2 odd/even off
  // Graphics controller registers.
  static constexpr std::uint8_t kSetReset = 0x00;
  static constexpr std::uint8_t kEnableSetReset = 0x01;
  static constexpr std::uint8_t kColourCompare = 0x02;
  static constexpr std::uint8_t kDataRotate = 0x03;  // bits 0-2 rotate, bits 3-4 function
  static constexpr std::uint8_t kReadMapSelect = 0x04;
  static constexpr std::uint8_t kGraphicsMode = 0x05;  // bits 0-1 write mode, bit 3 read mode
  static constexpr std::uint8_t kMiscellaneous = 0x06;
  static constexpr std::uint8_t kColourDontCare = 0x07;
  static constexpr std::uint8_t kBitMask = 0x08;
  // CRT controller registers.
  static constexpr std::uint8_t kStartAddressHigh = 0x0C;
  static constexpr std::uint8_t kStartAddressLow = 0x0D;
  static constexpr std::uint8_t kOffset = 0x13;
  static constexpr std::uint8_t kUnderlineLocation = 0x14;
  static constexpr std::uint8_t kModeControl = 0x17;

  // Input status 1 bits.
  static constexpr std::uint8_t kDisplayDisabled = 0x01;
  static constexpr std::uint8_t kVerticalRetrace = 0x08;
  // About 70 frames a second; the vertical retrace fills the first sixteenth of each frame.
  static constexpr PitTime kFramePeriod = kPitHz / 70;
  static constexpr PitTime kRetraceLength = kFramePeriod / 16;

  explicit Vga(Scheduler& scheduler);
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // Video BIOS: INT 10h AH=00h; clears the memory the mode shows, 13h also loads the default
  // palette.
  void setMode(VideoMode mode);
  VideoMode mode() const { return mode_; }
  // INT 10h AX=1012h / 1017h: count entries from first on, as RGB triples (wrapping past 255);
  // never more entries than the table holds.
  void setDacBlock(std::uint8_t first, std::uint16_t count, std::span<const std::uint8_t> rgb);
  void readDacBlock(std::uint8_t first, std::uint16_t count, std::span<std::uint8_t> rgb) const;

  // BIOS text output of the text screens (no effect in mode 13h). Rows and columns count from 0.
  void setCursor(int row, int column);
  TextCursor cursor() const { return text_.cursor(); }
  void writeText(std::string_view cp437, std::uint8_t foreground, std::uint8_t background);
  void clearText(std::uint8_t foreground, std::uint8_t background);
  const TextScreen& text() const { return text_; }

  // The 64 KB window at A000h.
  std::uint8_t readMemory(std::uint16_t address);
  void writeMemory(std::uint16_t address, std::uint8_t value);

  // Bulk accesses, each with the effect of its loop of single ones (addresses wrap at 64 KB).
  // Where the registers make them plain stores into unchained planes they go plane by plane;
  // otherwise they take the single accesses.
  // A string store (rep stosb): count writes of value from address on.
  void fillMemory(std::uint16_t address, std::size_t count, std::uint8_t value);
  // A string move (rep movsb): each of count bytes read from source on and the byte read
  // written to destination on; in write mode 1 that is the latched copy of all enabled planes.
  void copyMemory(std::uint16_t source, std::uint16_t destination, std::size_t count);
  // Pixels x, x + 1, ... of an unchained row, each written to rowAddress + x / 4 after the map
  // mask was set to its plane, 1 << (x & 3) (sequencer index 2, then the mask).
  void writePixels(std::uint16_t rowAddress, std::size_t x, std::span<const std::uint8_t> pixels);
  void fillPixels(std::uint16_t rowAddress, std::size_t x, std::size_t count, std::uint8_t colour);

  // Port access; a word goes out as its low byte to the port and its high byte to the next one.
  void out(std::uint16_t port, std::uint8_t value);
  void outWord(std::uint16_t port, std::uint16_t value);
  std::uint8_t in(std::uint16_t port);

  // The registers behind the ports. Indexes past the last register are ignored and read 0xFF.
  void writeSequencer(std::uint8_t index, std::uint8_t value);
  void writeGraphics(std::uint8_t index, std::uint8_t value);
  void writeCrtc(std::uint8_t index, std::uint8_t value);
  std::uint8_t sequencer(std::uint8_t index) const;
  std::uint8_t graphics(std::uint8_t index) const;
  std::uint8_t crtc(std::uint8_t index) const;
  // A read that finds the retrace signal where the previous read found it lets time pass to the
  // signal's next edge, so polling loops neither spin nor miss the short retrace. Where that
  // wait overshot the whole retrace (a coarse sleep), the next read still reports it, once.
  std::uint8_t readInputStatus1();
  void writeDacWriteIndex(std::uint8_t index);
  void writeDacReadIndex(std::uint8_t index);
  void writeDacData(std::uint8_t value);  // red, green, blue, then on to the next entry
  std::uint8_t readDacData();
  void writePelMask(std::uint8_t mask);
  std::uint8_t pelMask() const { return pelMask_; }

  // What the card holds.
  std::span<const std::uint8_t, kPlaneSize> plane(std::size_t index) const;
  Rgb dacEntry(std::uint8_t index) const { return dac_[index]; }
  std::uint16_t displayStart() const;
  // Rises with every change of the card's memory, palette, mode or display start, shown or not.
  std::uint64_t generation() const { return generation_; }
  // Rises only when what the screen shows may have changed: the display start, the DAC or the
  // PEL mask, the mode, the text of a text mode, or a write into the memory that the 320x200
  // picture is read from (the 16,000 bytes of each plane from the display start on). Most of
  // the game's writes go to pages not shown: a front end renders only when this rose.
  std::uint64_t displayGeneration() const { return displayGeneration_; }

  // Reuses the frame's storage, so a frame of the same size allocates nothing.
  void renderFrame(VideoFrame& frame) const;

 private:
  enum class WritePath : std::uint8_t { direct, latches, logic };

  // All four planes at once is the common case: whole-page clears and latched copies.
  static void storePlanes(std::uint8_t* cell, unsigned planes,
                          const std::array<std::uint8_t, kPlaneCount>& bytes) {
    if (planes == 0x0F) {
      cell[0] = bytes[0];
      cell[kPlaneSize] = bytes[1];
      cell[2 * kPlaneSize] = bytes[2];
      cell[3 * kPlaneSize] = bytes[3];
      return;
    }
    for (std::size_t p = 0; p < kPlaneCount; ++p) {
      if ((planes >> p) & 1u) cell[p * kPlaneSize] = bytes[p];
    }
  }
  // The map mask changes with nearly every pixel plotted: a sequencer write decodes only what
  // the sequencer steers.
  void decodeSequencer() {
    writePlanes_ = sequencer_[kMapMask] & 0x0Fu;
    chain4_ = (sequencer_[kMemoryMode] & 0x08u) != 0;
  }
  void decodeGraphics();
  // Writes store the byte itself into unchained planes, with nothing to combine.
  bool storesPlainly() const { return writePath_ == WritePath::direct && !chain4_; }
  bool runFits(std::uint16_t rowAddress, std::size_t x, std::size_t count) const {
    return (x + count - 1) / 4 < kPlaneSize - rowAddress;
  }
  void selectPlaneOfPixel(std::size_t x) {
    sequencerIndex_ = kMapMask;
    sequencer_[kMapMask] = static_cast<std::uint8_t>(1u << (x & 3u));
    writePlanes_ = sequencer_[kMapMask];
  }
  template <typename PixelAt>
  void storePixels(std::uint16_t rowAddress, std::size_t x, std::size_t count, PixelAt pixelAt);
  void writePixelsOneByOne(std::uint16_t rowAddress, std::size_t x,
                           std::span<const std::uint8_t> pixels);
  void fillPixelsOneByOne(std::uint16_t rowAddress, std::size_t x, std::size_t count,
                          std::uint8_t colour);
  void fillPixelsByPlane(std::uint16_t rowAddress, std::size_t x, std::size_t count,
                         std::uint8_t colour);
  void clearScreenMemory();
  // Memory from offset on, count bytes of each plane (not past the last), was written: the
  // generations rise, the display's only where the range meets the picture's window.
  void written(std::size_t offset, std::size_t count) {
    ++generation_;
    const std::size_t fromStart = (offset - shownStart_) & (kPlaneSize - 1);
    if (fromStart < shownBytes_ || (shownBytes_ != 0 && fromStart + count > kPlaneSize)) {
      ++displayGeneration_;
    }
  }
  void shownChanged() {
    ++generation_;
    ++displayGeneration_;
  }
  void writeThroughLogic(std::size_t offset, unsigned planes, std::uint8_t value);
  std::uint8_t compareColours() const;
  void renderPlanar(VideoFrame& frame) const;
  void renderText(VideoFrame& frame) const;

  Scheduler& scheduler_;
  std::vector<std::uint8_t> memory_;  // plane p at p * kPlaneSize
  std::array<std::uint8_t, kPlaneCount> latches_{};

  std::array<std::uint8_t, 5> sequencer_{};
  std::array<std::uint8_t, 9> graphics_{};
  std::array<std::uint8_t, 25> crtc_{};
  std::uint8_t sequencerIndex_ = 0;
  std::uint8_t graphicsIndex_ = 0;
  std::uint8_t crtcIndex_ = 0;

  // The memory access as the registers set it, decoded at each register write.
  WritePath writePath_ = WritePath::direct;
  unsigned writePlanes_ = 0x0F;
  std::size_t readPlane_ = 0;
  bool chain4_ = false;
  bool colourCompareRead_ = false;

  std::array<Rgb, 256> dac_{};
  Rgb dacPending_{};
  std::uint8_t dacWriteIndex_ = 0;
  std::uint8_t dacReadIndex_ = 0;
  std::size_t dacWriteStep_ = 0;
  std::size_t dacReadStep_ = 0;
  std::uint8_t dacState_ = 0;
  std::uint8_t pelMask_ = 0xFF;

  std::int64_t lastStatusStretch_ = -1;  // the stretch of steady signal seen by the last read
  // The retrace stretch a read waited for; a wait that overshot it still reports it once.
  std::int64_t awaitedRetrace_ = -1;

  VideoMode mode_ = VideoMode::text80x25;
  TextScreen text_;
  std::uint64_t generation_ = 0;
  std::uint64_t displayGeneration_ = 0;
  // The window of each plane that the picture is read from: from the display start on,
  // wrapping at 64 KB; none in the text modes, which show the BIOS text layer.
  std::size_t shownStart_ = 0;
  std::size_t shownBytes_ = 0;
};

inline std::uint8_t Vga::readMemory(std::uint16_t address) {
  std::size_t offset = address;
  std::size_t readPlane = readPlane_;
  if (chain4_) {
    readPlane = address & 3u;
    offset = address >> 2;
  }
  const std::uint8_t* cell = memory_.data() + offset;
  latches_ = {cell[0], cell[kPlaneSize], cell[2 * kPlaneSize], cell[3 * kPlaneSize]};
  if (colourCompareRead_) return compareColours();
  return latches_[readPlane];
}

inline void Vga::writeMemory(std::uint16_t address, std::uint8_t value) {
  std::size_t offset = address;
  unsigned planes = writePlanes_;
  if (chain4_) {
    planes &= 1u << (address & 3u);
    offset = address >> 2;
  }
  written(offset, 1);
  std::uint8_t* cell = memory_.data() + offset;
  switch (writePath_) {
    case WritePath::direct:
      storePlanes(cell, planes, {value, value, value, value});
      return;
    case WritePath::latches:
      storePlanes(cell, planes, latches_);
      return;
    case WritePath::logic:
      writeThroughLogic(offset, planes, value);
      return;
  }
}

// Pixel x lies in plane x & 3 at byte x / 4 of the row: a run steps through the planes and on to
// the next byte after plane 3. The runs of animations are mostly a few pixels long: one loop with
// one exit costs less there than a loop per plane.
template <typename PixelAt>
inline void Vga::storePixels(std::uint16_t rowAddress, std::size_t x, std::size_t count,
                             PixelAt pixelAt) {
  written(rowAddress + x / 4, (x + count - 1) / 4 - x / 4 + 1);
  std::uint8_t* cell = memory_.data() + rowAddress + x / 4;
  std::size_t plane = x & 3u;
  for (std::size_t i = 0; i < count; ++i) {
    cell[plane * kPlaneSize] = pixelAt(i);
    plane = (plane + 1) & 3u;
    cell += plane == 0 ? 1 : 0;
  }
  selectPlaneOfPixel(x + count - 1);
}

inline void Vga::writePixels(std::uint16_t rowAddress, std::size_t x,
                             std::span<const std::uint8_t> pixels) {
  if (pixels.empty()) return;
  if (!storesPlainly() || !runFits(rowAddress, x, pixels.size())) {
    writePixelsOneByOne(rowAddress, x, pixels);
    return;
  }
  storePixels(rowAddress, x, pixels.size(), [pixels](std::size_t i) { return pixels[i]; });
}

inline void Vga::fillPixels(std::uint16_t rowAddress, std::size_t x, std::size_t count,
                            std::uint8_t colour) {
  // From this length on a run is cheaper as a fill of each plane's bytes.
  constexpr std::size_t kLongFill = 16;
  if (count == 0) return;
  if (!storesPlainly() || !runFits(rowAddress, x, count)) {
    fillPixelsOneByOne(rowAddress, x, count, colour);
  } else if (count >= kLongFill) {
    fillPixelsByPlane(rowAddress, x, count, colour);
  } else {
    storePixels(rowAddress, x, count, [colour](std::size_t) { return colour; });
  }
}

}  // namespace wtp1::platform

/*
 * Emulates a VGA card: port writes land in register arrays and are decoded at once into the write
 * path, plane set and read plane that memory accesses then use. Reads fill the four latches that
 * later writes combine with. Bulk fills and copies go straight to the planes where the registers
 * allow it and otherwise repeat the single accesses, so both routes leave the same memory, latches
 * and map mask. Changes raise the generation counters, by which a front end can tell when to call
 * renderFrame, which turns the planes or the text layer into colour indexes and a palette.
 */
#include "platform/vga.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dac_colour.hpp"
#include "platform/fonts.hpp"
#include "platform/vga_palette.hpp"

namespace wtp1::platform {

namespace {

// An entry's position in each array is its register number, so sequencer[2] is the map mask and
// crtc[0x0C] the high start address. The array sizes must match the card's own arrays, as setMode
// assigns them whole, and they also bound which indexes the register writes accept.
struct ModeRegisters {
  VideoMode mode;
  int textRows;
  std::array<std::uint8_t, 5> sequencer;
  std::array<std::uint8_t, 9> graphics;
  std::array<std::uint8_t, 25> crtc;
};

// The register values the BIOS leaves behind after each mode set.
constexpr std::array<ModeRegisters, 3> kModes = {{
    {VideoMode::text80x25,
     25,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF}},
    {VideoMode::graphics640x480,
     30,
     {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF}},
    {VideoMode::graphics320x200,
     25,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF}},
}};

constexpr Rgb eightBit(const Rgb& sixBit) {
  return {eightBitFromSix(sixBit[0]), eightBitFromSix(sixBit[1]), eightBitFromSix(sixBit[2])};
}

constexpr std::uint8_t expandBit(unsigned bit) {
  return (bit & 1u) != 0 ? 0xFF : 0x00;
}

// The count is masked here because callers pass the whole data rotate register, whose bits 3 and 4
// select the function. With count 0 the left shift becomes (8 - 0) & 7 = 0, so the value is
// combined with itself and stays as it was. Rotating 0x01 by 1 gives 0x80.
constexpr std::uint8_t rotateRight(std::uint8_t value, unsigned count) {
  count &= 7u;
  return static_cast<std::uint8_t>((value >> count) | (value << ((8u - count) & 7u)));
}

std::uint8_t readRegister(std::span<const std::uint8_t> registers, std::uint8_t index) {
  return index < registers.size() ? registers[index] : std::uint8_t{0xFF};
}

// For each glyph row byte, its eight pixels as byte masks in memory order, leftmost first.
constexpr std::array<std::uint64_t, 256> makeGlyphRowMasks() {
  std::array<std::uint64_t, 256> masks{};
  for (std::size_t bits = 0; bits < masks.size(); ++bits) {
    // Byte x of the store is pixel x: the low byte comes first in memory.
    static_assert(std::endian::native == std::endian::little);
    for (unsigned x = 0; x < 8; ++x) {
      // Bit 7 of the row byte is the leftmost pixel and goes to the lowest byte: row byte 0x80
      // gives the mask 0x00000000000000FF, which lights pixel 0 alone.
      masks[bits] |= std::uint64_t{expandBit(static_cast<unsigned>(bits >> (7 - x)))} << (8 * x);
    }
  }
  return masks;
}

constexpr std::array<std::uint64_t, 256> kGlyphRowMasks = makeGlyphRowMasks();

// Multiplying by 0x01 in each byte repeats the value eight times without carries, as one byte
// never exceeds 0xFF: 0x0E becomes 0x0E0E0E0E0E0E0E0E.
constexpr std::uint64_t everyByte(std::uint8_t value) {
  return value * 0x0101'0101'0101'0101ull;
}

constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;
constexpr std::size_t kBytesPerRow = 80;
constexpr int kGlyphWidth = 8;  // one glyph row is one 64-bit store
constexpr int kGlyphHeight = 16;

}  // namespace

// The BIOS clears the memory its mode shows: the chained 320x200 screen covers the first
// 16,000 bytes of each plane, so a later page beyond them keeps what it held.
void Vga::clearScreenMemory() {
  const std::size_t shown = mode_ == VideoMode::graphics320x200
                                ? kGraphicsWidth * kGraphicsHeight / kPlaneCount
                                : kPlaneSize;
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    std::fill_n(memory_.begin() + static_cast<std::ptrdiff_t>(p * kPlaneSize), shown,
                std::uint8_t{0});
  }
}

// The card keeps a reference to the scheduler, which must outlive it. Memory has to be allocated
// before setMode runs, since the mode set clears it.
Vga::Vga(Scheduler& scheduler) : scheduler_(scheduler), memory_(kPlaneCount * kPlaneSize) {
  setMode(VideoMode::text80x25);
}

void Vga::setMode(VideoMode mode) {
  const auto found = std::find_if(kModes.begin(), kModes.end(),
                                  [mode](const ModeRegisters& m) { return m.mode == mode; });
  // A mode without a table entry leaves the whole card as it was, with no generation raised.
  if (found == kModes.end()) return;
  mode_ = mode;
  sequencer_ = found->sequencer;
  graphics_ = found->graphics;
  crtc_ = found->crtc;
  // Both decodes must follow the register copies: they derive the write path, the planes and
  // chain-4 from the new values, and without them memory accesses would still follow the previous
  // mode.
  decodeSequencer();
  decodeGraphics();
  clearScreenMemory();
  latches_ = {};
  pelMask_ = 0xFF;
  if (mode == VideoMode::graphics320x200) dac_ = kDefaultPalette;
  text_.reset(found->textRows);
  // The cached window must match the new registers, or written() would judge later writes against
  // the old picture. Outside 320x200 its length is 0, so plane writes there raise only the general
  // generation.
  shownStart_ = displayStart();
  shownBytes_ = mode == VideoMode::graphics320x200 ? kGraphicsHeight * kBytesPerRow : 0;
  shownChanged();
}

void Vga::setDacBlock(std::uint8_t first, std::uint16_t count, std::span<const std::uint8_t> rgb) {
  // Only whole triples are taken: a count of 256 with 30 bytes of data sets 10 entries. The 8-bit
  // index wraps from 255 to 0 by itself.
  const std::size_t entries = std::min<std::size_t>(count, rgb.size() / 3);
  std::uint8_t index = first;
  for (std::size_t i = 0; i < entries; ++i, ++index) {
    for (std::size_t c = 0; c < 3; ++c) {
      // The table holds six bits per component, so the upper two bits are dropped: 0xFF is stored
      // as 0x3F.
      dac_[index][c] = static_cast<std::uint8_t>(rgb[i * 3 + c] & 0x3F);
    }
  }
  if (entries > 0) shownChanged();
}

void Vga::readDacBlock(std::uint8_t first, std::uint16_t count, std::span<std::uint8_t> rgb) const {
  // Copies no more whole triples than fit into the caller's buffer and leaves bytes beyond them
  // untouched. Components come back in six bits, as stored.
  const std::size_t entries = std::min<std::size_t>(count, rgb.size() / 3);
  std::uint8_t index = first;
  for (std::size_t i = 0; i < entries; ++i, ++index) {
    std::copy(dac_[index].begin(), dac_[index].end(), rgb.begin() + static_cast<long>(i * 3));
  }
}

void Vga::setCursor(int row, int column) {
  if (mode_ != VideoMode::graphics320x200) text_.setCursor(row, column);
}

void Vga::writeText(std::string_view cp437, std::uint8_t foreground, std::uint8_t background) {
  if (mode_ == VideoMode::graphics320x200 || cp437.empty()) return;
  text_.write(cp437, textAttribute(foreground, background));
  shownChanged();
}

void Vga::clearText(std::uint8_t foreground, std::uint8_t background) {
  if (mode_ == VideoMode::graphics320x200) return;
  text_.clear(textAttribute(foreground, background));
  shownChanged();
}

void Vga::out(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kSequencerIndexPort:
      // The index is kept unchecked. The range check happens when data is written or read through
      // it, so an index past the last register does no harm here.
      sequencerIndex_ = value;
      break;
    case kSequencerDataPort:
      writeSequencer(sequencerIndex_, value);
      break;
    case kGraphicsIndexPort:
      graphicsIndex_ = value;
      break;
    case kGraphicsDataPort:
      writeGraphics(graphicsIndex_, value);
      break;
    case kCrtcIndexPort:
      crtcIndex_ = value;
      break;
    case kCrtcDataPort:
      writeCrtc(crtcIndex_, value);
      break;
    case kPelMaskPort:
      writePelMask(value);
      break;
    case kDacReadIndexPort:
      writeDacReadIndex(value);
      break;
    case kDacWriteIndexPort:
      writeDacWriteIndex(value);
      break;
    case kDacDataPort:
      writeDacData(value);
      break;
    default:
      break;  // no register of this card
  }
}

void Vga::outWord(std::uint16_t port, std::uint16_t value) {
  // The low byte must go first: it selects the register that the high byte is then written to.
  // Sending 0x0F02 to port 0x3C4 selects index 2 and stores 0x0F there, which enables all four
  // planes.
  out(port, static_cast<std::uint8_t>(value & 0xFF));
  out(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

// Reading is not free of effects: the DAC data port steps on through the components, and the
// status port may let time pass through the scheduler.
std::uint8_t Vga::in(std::uint16_t port) {
  switch (port) {
    case kSequencerIndexPort:
      return sequencerIndex_;
    case kSequencerDataPort:
      return sequencer(sequencerIndex_);
    case kGraphicsIndexPort:
      return graphicsIndex_;
    case kGraphicsDataPort:
      return graphics(graphicsIndex_);
    case kCrtcIndexPort:
      return crtcIndex_;
    case kCrtcDataPort:
      return crtc(crtcIndex_);
    case kInputStatus1Port:
      return readInputStatus1();
    case kPelMaskPort:
      return pelMask_;
    case kDacReadIndexPort:
      return dacState_;
    case kDacWriteIndexPort:
      return dacWriteIndex_;
    case kDacDataPort:
      return readDacData();
    default:
      return 0xFF;  // an open bus
  }
}

void Vga::writeSequencer(std::uint8_t index, std::uint8_t value) {
  if (index >= sequencer_.size()) return;
  sequencer_[index] = value;
  decodeSequencer();
}

void Vga::writeGraphics(std::uint8_t index, std::uint8_t value) {
  if (index >= graphics_.size()) return;
  graphics_[index] = value;
  decodeGraphics();
}

void Vga::writeCrtc(std::uint8_t index, std::uint8_t value) {
  if (index >= crtc_.size()) return;
  // The comparison needs the old register value, so it comes before the store. Writing an equal
  // byte costs no redraw. The two halves count separately, so a change of both raises the display
  // generation twice.
  const bool moved =
      (index == kStartAddressHigh || index == kStartAddressLow) && crtc_[index] != value;
  crtc_[index] = value;
  if (moved) {
    shownStart_ = displayStart();
    shownChanged();
  }
}

std::uint8_t Vga::sequencer(std::uint8_t index) const {
  return readRegister(sequencer_, index);
}
std::uint8_t Vga::graphics(std::uint8_t index) const {
  return readRegister(graphics_, index);
}
std::uint8_t Vga::crtc(std::uint8_t index) const {
  return readRegister(crtc_, index);
}

std::uint8_t Vga::readInputStatus1() {
  // A negative time would give a negative remainder and a wrong frame start, so the clock is held
  // at 0 or above.
  const PitTime now = std::max<PitTime>(scheduler_.now(), 0);
  const PitTime frameStart = now - now % kFramePeriod;
  const bool retrace = now - frameStart < kRetraceLength;
  // Numbers the signal's steady stretches: frame n has its retrace as 2n and its display part as
  // 2n + 1. With a frame of 17,045 cycles and a retrace of 1,065, time 5,000 is stretch 1 and time
  // 17,045 is stretch 2.
  const std::int64_t stretch = now / kFramePeriod * 2 + (retrace ? 0 : 1);
  if (awaitedRetrace_ >= 0 && stretch > awaitedRetrace_) {
    // The wait for the retrace slept past its end: the polling loop would miss it.
    awaitedRetrace_ = -1;
    // Recording the stretch before the present one makes the next read count as new, so it reports
    // the real signal at once instead of waiting again.
    lastStatusStretch_ = stretch - 1;
    return static_cast<std::uint8_t>(kVerticalRetrace | kDisplayDisabled);
  }
  awaitedRetrace_ = -1;
  if (stretch == lastStatusStretch_) {
    // Nothing new since the last read: let time run to the next edge of the signal.
    if (!retrace) awaitedRetrace_ = stretch + 1;
    scheduler_.waitUntil(frameStart + (retrace ? kRetraceLength : kFramePeriod));
  }
  lastStatusStretch_ = stretch;
  // The value is the one sampled before any wait, so the new state shows up on the following read.
  return retrace ? static_cast<std::uint8_t>(kVerticalRetrace | kDisplayDisabled) : 0;
}

void Vga::writeDacWriteIndex(std::uint8_t index) {
  dacWriteIndex_ = index;
  // Setting the index restarts at red, so components of an unfinished triple are abandoned and
  // never reach the table.
  dacWriteStep_ = 0;
  dacState_ = 0x00;
}

void Vga::writeDacReadIndex(std::uint8_t index) {
  dacReadIndex_ = index;
  dacReadStep_ = 0;
  dacState_ = 0x03;
}

void Vga::writeDacData(std::uint8_t value) {
  // Components gather in dacPending_ and the entry changes only with the third, so a picture
  // rendered between two writes never shows a half-changed colour.
  dacPending_[dacWriteStep_] = static_cast<std::uint8_t>(value & 0x3F);
  if (++dacWriteStep_ < 3) return;
  dacWriteStep_ = 0;
  if (dac_[dacWriteIndex_] != dacPending_) {
    dac_[dacWriteIndex_] = dacPending_;
    shownChanged();
  }
  // The index moves on even when the colour was equal and nothing was redrawn, and wraps from 255
  // to 0.
  ++dacWriteIndex_;
}

std::uint8_t Vga::readDacData() {
  // Reading has its own index and step, so it does not disturb a triple that is being written.
  const std::uint8_t value = dac_[dacReadIndex_][dacReadStep_];
  if (++dacReadStep_ == 3) {
    dacReadStep_ = 0;
    ++dacReadIndex_;
  }
  return value;
}

void Vga::writePelMask(std::uint8_t mask) {
  if (pelMask_ == mask) return;
  pelMask_ = mask;
  shownChanged();
}

std::span<const std::uint8_t, Vga::kPlaneSize> Vga::plane(std::size_t index) const {
  return std::span<const std::uint8_t, kPlaneSize>(memory_.data() + (index & 3u) * kPlaneSize,
                                                   kPlaneSize);
}

std::uint16_t Vga::displayStart() const {
  // High byte 0x3E and low byte 0x80 give 0x3E80, or byte 16,000 of each plane, the first one
  // after a picture that starts at 0.
  return static_cast<std::uint16_t>((crtc_[kStartAddressHigh] << 8) | crtc_[kStartAddressLow]);
}

void Vga::decodeGraphics() {
  readPlane_ = graphics_[kReadMapSelect] & 3u;
  colourCompareRead_ = (graphics_[kGraphicsMode] & 0x08u) != 0;
  const unsigned writeMode = graphics_[kGraphicsMode] & 3u;
  // A write stores its byte unchanged only if no plane takes set/reset, there is neither rotation
  // nor function, and the bit mask lets all eight bits through. If one of these fails, the slower
  // path through the latches is needed.
  const bool plain = (graphics_[kEnableSetReset] & 0x0Fu) == 0 &&
                     (graphics_[kDataRotate] & 0x1Fu) == 0 && graphics_[kBitMask] == 0xFF;
  if (writeMode == 1) {
    writePath_ = WritePath::latches;
  } else if (writeMode == 0 && plain) {
    writePath_ = WritePath::direct;
  } else {
    writePath_ = WritePath::logic;
  }
}

void Vga::fillMemory(std::uint16_t address, std::size_t count, std::uint8_t value) {
  if (count == 0) return;
  // The range must end within the plane for memset. From address 65,530 only 6 bytes are left, so
  // a fill of 10 takes the loop, whose 16-bit cast carries the last 4 to addresses 0 to 3.
  if (!storesPlainly() || count > kPlaneSize - address) {
    for (std::size_t i = 0; i < count; ++i) {
      writeMemory(static_cast<std::uint16_t>(address + i), value);
    }
    return;
  }
  written(address, count);
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    if (((writePlanes_ >> p) & 1u) != 0) {
      std::memset(memory_.data() + p * kPlaneSize + address, value, count);
    }
  }
}

void Vga::copyMemory(std::uint16_t source, std::uint16_t destination, std::size_t count) {
  if (count == 0) return;
  const bool latched = writePath_ == WritePath::latches && !chain4_ &&
                       count <= kPlaneSize - source && count <= kPlaneSize - destination;
  // A move forward into its own later bytes repeats them, as only the single steps do.
  const bool overlapsAhead = destination > source && destination < source + count;
  if (!latched || overlapsAhead) {
    for (std::size_t i = 0; i < count; ++i) {
      writeMemory(static_cast<std::uint16_t>(destination + i),
                  readMemory(static_cast<std::uint16_t>(source + i)));
    }
    return;
  }
  written(destination, count);
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    if (((writePlanes_ >> p) & 1u) != 0) {
      std::uint8_t* base = memory_.data() + p * kPlaneSize;
      std::memmove(base + destination, base + source, count);
    }
  }
  // The loop of single steps would leave the latches filled by its last read, from all four planes
  // whether enabled or not. Taking them after the move is sound: when the destination lies lower,
  // its range ends before the last source byte, so that byte is unchanged.
  const std::uint8_t* last = memory_.data() + source + count - 1;
  latches_ = {last[0], last[kPlaneSize], last[2 * kPlaneSize], last[3 * kPlaneSize]};
}

void Vga::writePixelsOneByOne(std::uint16_t rowAddress, std::size_t x,
                              std::span<const std::uint8_t> pixels) {
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The map mask has to be set before the write, which takes its planes from it. It stays on the
    // last pixel's plane afterwards, and the bulk routes reproduce that.
    selectPlaneOfPixel(x + i);
    writeMemory(static_cast<std::uint16_t>(rowAddress + (x + i) / 4), pixels[i]);
  }
}

void Vga::fillPixelsOneByOne(std::uint16_t rowAddress, std::size_t x, std::size_t count,
                             std::uint8_t colour) {
  for (std::size_t i = 0; i < count; ++i) {
    selectPlaneOfPixel(x + i);
    writeMemory(static_cast<std::uint16_t>(rowAddress + (x + i) / 4), colour);
  }
}

// Every fourth pixel of the run lies in the same plane, on consecutive bytes.
void Vga::fillPixelsByPlane(std::uint16_t rowAddress, std::size_t x, std::size_t count,
                            std::uint8_t colour) {
  // Counts the bytes touched per plane, from the first pixel's to the last one's. For x = 5 and 16
  // pixels, 5 to 20, these are bytes 1 to 5.
  written(rowAddress + x / 4, (x + count - 1) / 4 - x / 4 + 1);
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    // The unsigned difference may wrap, but its low two bits stay right. For x = 5 and plane 0 it
    // gives 3, so the plane starts at pixel 8 in byte 2 and gets (16 - 3 + 3) / 4 = 4 bytes, for
    // pixels 8, 12, 16 and 20.
    const std::size_t first = (p - x) & 3u;  // the run's first pixel in plane p
    std::memset(memory_.data() + p * kPlaneSize + rowAddress + (x + first) / 4, colour,
                (count - first + 3) / 4);
  }
  selectPlaneOfPixel(x + count - 1);
}

// Write modes 0, 2 and 3: per plane a data byte, combined with the latch by the function, and
// only the bits of the bit mask taken from the result.
void Vga::writeThroughLogic(std::size_t offset, unsigned planes, std::uint8_t value) {
  const unsigned writeMode = graphics_[kGraphicsMode] & 3u;
  const unsigned function = (graphics_[kDataRotate] >> 3) & 3u;
  const std::uint8_t rotated = rotateRight(value, graphics_[kDataRotate]);
  const unsigned setReset = graphics_[kSetReset];
  const unsigned enableSetReset = graphics_[kEnableSetReset];
  std::uint8_t bitMask = graphics_[kBitMask];
  // In write mode 3 the written byte narrows the bit mask while the colour comes from set/reset:
  // 0x3C under a full mask changes the four middle bits and keeps the others from the latch.
  if (writeMode == 3) bitMask &= rotated;
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    if (((planes >> p) & 1u) == 0) continue;
    std::uint8_t data = rotated;
    if (writeMode == 2) {
      // Bit p of the value fills the whole byte of plane p: value 5 gives 0xFF in planes 0 and 2
      // and 0x00 in planes 1 and 3.
      data = expandBit(value >> p);
    } else if (writeMode == 3 || ((enableSetReset >> p) & 1u) != 0) {
      data = expandBit(setReset >> p);
    }
    // The latch holds what the last memory read left, not the byte being overwritten. To preserve
    // bits at this address, a caller must read it first.
    const std::uint8_t latch = latches_[p];
    switch (function) {
      case 1:
        data &= latch;
        break;
      case 2:
        data |= latch;
        break;
      case 3:
        data ^= latch;
        break;
      default:
        break;
    }
    // With data 0xAB, latch 0x12 and bit mask 0xF0, the result is 0xA0 | 0x02 = 0xA2.
    memory_[p * kPlaneSize + offset] =
        static_cast<std::uint8_t>((data & bitMask) | (latch & ~bitMask));
  }
}

// Read mode 1: a bit is set where every plane that takes part holds the compared colour's bit.
std::uint8_t Vga::compareColours() const {
  const unsigned compare = graphics_[kColourCompare];
  const unsigned takesPart = graphics_[kColourDontCare];
  unsigned result = 0xFF;
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    // The inverted XOR has a 1 where latch and colour agree. With colour 5, all planes taking part
    // and latches FF, 00, F0, 00, only plane 2 disagrees, in its low four bits, so the result is
    // 0xF0. If no plane takes part, it stays 0xFF. readMemory fills the latches just before
    // calling this.
    if (((takesPart >> p) & 1u) != 0) result &= ~(latches_[p] ^ expandBit(compare >> p));
  }
  return static_cast<std::uint8_t>(result & 0xFF);
}

void Vga::renderFrame(VideoFrame& frame) const {
  if (mode_ == VideoMode::graphics320x200) {
    renderPlanar(frame);
  } else {
    renderText(frame);
  }
}

void Vga::renderPlanar(VideoFrame& frame) const {
  frame.width = kGraphicsWidth;
  frame.height = kGraphicsHeight;
  frame.textMode = false;
  frame.textRows.clear();
  frame.pixels.resize(static_cast<std::size_t>(kGraphicsWidth * kGraphicsHeight));
  for (std::size_t i = 0; i < frame.palette.size(); ++i) {
    // The PEL mask is applied to the palette instead of the pixels, which stay as raw memory
    // values. Under mask 0x0F, index 0x12 shows the colour of DAC entry 0x02.
    frame.palette[i] = eightBit(dac_[i & pelMask_]);
  }
  std::uint8_t* pixel = frame.pixels.data();
  std::size_t rowStart = displayStart();
  for (int y = 0; y < kGraphicsHeight; ++y, rowStart += kBytesPerRow) {
    for (std::size_t column = 0; column < kBytesPerRow; ++column) {
      // The offset wraps at 64 KB: with the start at 0xFFF0, column 16 of the first row reads
      // offset 0. One offset holds four neighbouring pixels, one in each plane.
      const std::uint8_t* cell = memory_.data() + ((rowStart + column) & (kPlaneSize - 1));
      for (std::size_t p = 0; p < kPlaneCount; ++p) *pixel++ = cell[p * kPlaneSize];
    }
  }
}

void Vga::renderText(VideoFrame& frame) const {
  const int rows = text_.rows();
  constexpr int columns = TextScreen::kColumns;
  frame.width = columns * kGlyphWidth;
  frame.height = rows * kGlyphHeight;
  frame.textMode = true;
  frame.pixels.resize(static_cast<std::size_t>(frame.width * frame.height));
  // Text pictures take their colours from kEgaColours, so DAC and PEL mask changes do not alter
  // them. Entries after those colours stay black.
  frame.palette.fill({0, 0, 0});
  std::transform(kEgaColours.begin(), kEgaColours.end(), frame.palette.begin(),
                 [](const Rgb& colour) { return eightBit(colour); });
  frame.textRows.resize(static_cast<std::size_t>(rows));
  const auto width = static_cast<std::size_t>(frame.width);
  for (int r = 0; r < rows; ++r) {
    const auto cells = text_.row(r);
    std::string& line = frame.textRows[static_cast<std::size_t>(r)];
    line.resize(cells.size());
    std::uint8_t* cellTop =
        frame.pixels.data() + static_cast<std::size_t>(r * kGlyphHeight) * width;
    for (std::size_t c = 0; c < cells.size(); ++c, cellTop += kGlyphWidth) {
      const TextCell cell = cells[c];
      line[c] = static_cast<char>(cell.character);
      const std::uint64_t foreground = everyByte(static_cast<std::uint8_t>(cell.attribute & 0x0F));
      // All four upper attribute bits choose the background, with none set aside for blinking:
      // attribute 0x1E is colour 14 on colour 1.
      const std::uint64_t background = everyByte(static_cast<std::uint8_t>(cell.attribute >> 4));
      const auto glyph = glyphRows(cell.character, kGlyphHeight);
      for (std::size_t gy = 0; gy < glyph.size(); ++gy) {
        const std::uint64_t mask = kGlyphRowMasks[glyph[gy]];
        // The mask picks foreground or background for eight pixels at once. The copy below writes
        // them as one glyph row, and each further row lies one picture width on.
        const std::uint64_t pixels = (foreground & mask) | (background & ~mask);
        std::memcpy(cellTop + gy * width, &pixels, sizeof pixels);
      }
    }
  }
}

}  // namespace wtp1::platform

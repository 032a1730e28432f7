/*
 * Drives an emulated VGA card through its ports, video memory, BIOS-style calls and frame
 * renderer, and checks each result against literal values or a pixel-by-pixel reference. Most
 * tests build a fresh Card, put it in a known mode, note a generation counter where one matters,
 * act, and then look at planes, registers or a rendered frame. The bulk tests run the same work on
 * two cards prepared alike, once as a single call and once as a loop of single accesses, and
 * compare what is left. Order matters within a test: bytes go in before the write mode changes,
 * latches are loaded by a read before the write that uses them, and counters are noted after the
 * set-up, which raises them itself. Time is simulated, so the retrace tests can state exact clock
 * ticks.
 */
#include "platform/vga.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/fonts.hpp"
#include "platform/machine.hpp"

namespace wtp1::platform {
namespace {

using Planes = std::array<std::uint8_t, 4>;

// A card on a virtual clock, with the register moves the game makes.
struct Card {
  // The order of these members matters: they are constructed top to bottom, and the machine is
  // built on the clock and the card on the machine.
  VirtualClock clock;
  Machine machine{clock};
  Vga vga{machine};

  void setRegister(std::uint16_t indexPort, std::uint8_t index, std::uint8_t value) {
    // A word written to an index port carries the index in its low byte and the value in its high
    // byte, so one call selects and sets the register. Index 0x02 with value 0x0F goes out as
    // 0x0F02.
    vga.outWord(indexPort, static_cast<std::uint16_t>(value << 8 | index));
  }
  void modifyRegister(std::uint16_t indexPort, std::uint8_t index, std::uint8_t clear,
                      std::uint8_t set) {
    // The index must be selected before the data port is read, and it stays selected for the write
    // back. Bits in set are applied after those in clear, so a bit named in both ends up set. The
    // sequence changes just the named bits and keeps what the mode set left in the others.
    vga.out(indexPort, index);
    const std::uint8_t value = vga.in(indexPort + 1);
    vga.out(indexPort + 1, static_cast<std::uint8_t>((value & ~clear) | set));
  }
  void setMapMask(std::uint8_t mask) { setRegister(0x3C4, 0x02, mask); }
  void setGraphics(std::uint8_t index, std::uint8_t value) { setRegister(0x3CE, index, value); }

  // Mode 13h, then unchained: byte addressing over four planes.
  void enterPlanarMode() {
    vga.setMode(VideoMode::graphics320x200);
    // This turns the mode's 0x0E into 0x06: the chain bit 0x08 goes off and 0x04 is on. From here
    // a CPU address names one byte in each plane, not one pixel.
    modifyRegister(0x3C4, 0x04, 0x08, 0x04);
    modifyRegister(0x3CE, 0x05, 0x08, 0x00);
    modifyRegister(0x3CE, 0x06, 0x02, 0x00);
    setMapMask(0x0F);
    modifyRegister(0x3D4, 0x14, 0x40, 0x00);
    // CRTC register 0x17 goes from 0xA3 to 0xE3, and the line before takes register 0x14 from 0x40
    // to 0. Together they switch the display side to byte addressing.
    modifyRegister(0x3D4, 0x17, 0x00, 0x40);
  }
  void fillPlanes(std::uint16_t offset, const Planes& bytes) {
    // One write per plane, each with just that plane's bit in the map mask. The bytes arrive
    // unaltered only in write mode 0 with default graphics registers, so callers fill before they
    // change those. The map mask is 0x0F afterwards, whatever it was before.
    for (std::size_t p = 0; p < 4; ++p) {
      setMapMask(static_cast<std::uint8_t>(1u << p));
      vga.writeMemory(offset, bytes[p]);
    }
    setMapMask(0x0F);
  }
  Planes planesAt(std::uint16_t offset) const {
    // Looks at plane storage directly and not through readMemory, so it neither loads the latches
    // nor depends on the read mode.
    return {vga.plane(0)[offset], vga.plane(1)[offset], vga.plane(2)[offset], vga.plane(3)[offset]};
  }
  void setDac(std::uint8_t index, const Rgb& colour) {
    // The index write makes the next data byte count as red, so a half-written entry from earlier
    // cannot shift these three components.
    vga.out(0x3C8, index);
    for (const std::uint8_t c : colour) vga.out(0x3C9, c);
  }
};

// --- Plane memory ---------------------------------------------------------------------------

TEST(VgaMemoryTest, WritesLandInThePlanesTheMapMaskEnables) {
  // Bit p of the mask enables plane p: 0x05 lets the byte into planes 0 and 2, and 0x00 lets it
  // into none.
  for (const std::uint8_t mask : {0x0F, 0x01, 0x02, 0x04, 0x08, 0x05, 0x0A, 0x00}) {
    SCOPED_TRACE(testing::Message() << "map mask " << int{mask});
    Card card;
    card.enterPlanarMode();
    card.setMapMask(mask);
    card.vga.writeMemory(81, 0xAB);
    for (std::size_t p = 0; p < 4; ++p) {
      EXPECT_EQ(card.vga.plane(p)[81], (mask >> p) & 1 ? 0xAB : 0x00) << "plane " << p;
      // The neighbouring bytes show that the address was taken as a plane offset and that the
      // write did not spill over.
      EXPECT_EQ(card.vga.plane(p)[80], 0x00);
      EXPECT_EQ(card.vga.plane(p)[82], 0x00);
    }
  }
}

TEST(VgaMemoryTest, LatchedWriteCopiesTheEnabledPlanesOfTheByteLastRead) {
  const Planes source = {0x11, 0x22, 0x33, 0x44};
  const Planes before = {0xA0, 0xA1, 0xA2, 0xA3};
  for (const std::uint8_t mask : {0x0F, 0x05, 0x08, 0x00}) {
    SCOPED_TRACE(testing::Message() << "map mask " << int{mask});
    Card card;
    card.enterPlanarMode();
    // The fills must come before write mode 1 is set, because in that mode a write stores the
    // latches and ignores the byte it is given.
    card.fillPlanes(32'005, source);
    card.fillPlanes(16'005, before);
    // A write to a third address just before the latched copy: 0x99 in the result would mean the
    // latches came from the last byte written and not from the read.
    card.fillPlanes(9, {0x99, 0x99, 0x99, 0x99});
    card.setGraphics(0x05, 0x41);
    // The returned byte is of no interest; the read is made because it loads one latch per plane
    // from this address.
    card.vga.readMemory(32'005);
    card.setMapMask(mask);
    card.vga.writeMemory(16'005, 0xEE);  // the CPU byte does not matter
    Planes expected{};
    // With mask 0x05 planes 0 and 2 take the source and the others keep their bytes, which gives
    // {0x11, 0xA1, 0x33, 0xA3}.
    for (std::size_t p = 0; p < 4; ++p) expected[p] = (mask >> p) & 1 ? source[p] : before[p];
    EXPECT_EQ(card.planesAt(16'005), expected);
    EXPECT_EQ(card.planesAt(32'005), source);
  }
}

TEST(VgaMemoryTest, ReadReturnsThePlaneNamedByReadMapSelect) {
  Card card;
  card.enterPlanarMode();
  // 0xFFFF is the last address of a plane, so the test also covers the upper end of the range.
  card.fillPlanes(0xFFFF, {0x10, 0x20, 0x30, 0x40});
  for (std::uint8_t p = 0; p < 4; ++p) {
    card.setGraphics(0x04, p);
    EXPECT_EQ(card.vga.readMemory(0xFFFF), 0x10 * (p + 1)) << "plane " << int{p};
  }
}

TEST(VgaMemoryTest, WriteModesCombineDataSetResetFunctionAndBitMaskWithTheLatches) {
  struct Case {
    const char* name;
    // Index and value pairs for the graphics registers, written in the order listed. A case can
    // therefore set the same register twice to check that the later value takes over.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> graphics;
    std::uint8_t value;
    Planes expected;
  };
  // The latch bytes differ in every plane and mix ones and zeros, so an operation that used the
  // wrong plane's latch would show.
  const Planes latches = {0x0F, 0xF0, 0x3C, 0xAA};
  // Each result is worked out per plane. With bit mask 0x0F, plane 2 takes the low half of 0x5A
  // and the high half of its latch 0x3C, giving 0x3A. In write mode 2 under mask 0x81, value 0x06
  // spreads to 0x00 in plane 0, leaving 0x0F & 0x7E = 0x0E, and to 0xFF in plane 1, giving 0x81 |
  // 0x70 = 0xF1. In write mode 3 the byte 0xF0 acts as the mask and set/reset 0x0A supplies the
  // data, so plane 3 becomes 0xF0 | 0x0A = 0xFA.
  const Case cases[] = {
      {"defaults store the byte", {}, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
      {"set/reset on planes 0 and 1", {{0, 0x05}, {1, 0x03}}, 0x5A, {0xFF, 0x00, 0x5A, 0x5A}},
      {"rotate by 4", {{3, 0x04}}, 0x5A, {0xA5, 0xA5, 0xA5, 0xA5}},
      {"and", {{3, 0x08}}, 0x5A, {0x0A, 0x50, 0x18, 0x0A}},
      {"or", {{3, 0x10}}, 0x5A, {0x5F, 0xFA, 0x7E, 0xFA}},
      {"xor", {{3, 0x18}}, 0x5A, {0x55, 0xAA, 0x66, 0xF0}},
      {"bit mask keeps latched bits", {{8, 0x0F}}, 0x5A, {0x0A, 0xFA, 0x3A, 0xAA}},
      {"bit mask set back to all", {{8, 0x0F}, {8, 0xFF}}, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
      {"write mode 1 stores the latches", {{5, 0x41}}, 0x5A, latches},
      {"write mode 2 spreads colour bits", {{5, 0x42}}, 0x05, {0xFF, 0x00, 0xFF, 0x00}},
      {"write mode 2 under a bit mask", {{5, 0x42}, {8, 0x81}}, 0x06, {0x0E, 0xF1, 0xBD, 0x2A}},
      {"write mode 3 masks set/reset", {{5, 0x43}, {0, 0x0A}}, 0xF0, {0x0F, 0xF0, 0x0C, 0xFA}},
      {"back to write mode 0", {{5, 0x41}, {5, 0x40}}, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Card card;
    card.enterPlanarMode();
    card.fillPlanes(100, latches);
    // The latches are loaded from the same address that is written next, before any register
    // changes. The logical functions and the bit mask then combine the CPU byte with the old
    // content of the cell.
    card.vga.readMemory(100);
    for (const auto& [index, value] : c.graphics) card.setGraphics(index, value);
    card.vga.writeMemory(100, c.value);
    EXPECT_EQ(card.planesAt(100), c.expected);
  }
}

TEST(VgaMemoryTest, ReadMode1ComparesEveryPlaneThatTakesPart) {
  struct Case {
    std::uint8_t colour, takesPart, expected;
  };
  // A result bit is 1 where each plane taking part matches its bit of the colour. For colour 0x01
  // over all planes that is 0x0F & ~0xF0 & ~0x3C & ~0xAA = 0x01. With no plane taking part nothing
  // can mismatch, so the answer is 0xFF.
  for (const Case c : {Case{0x01, 0x0F, 0x01}, Case{0x01, 0x01, 0x0F}, Case{0x0E, 0x0E, 0x20},
                       Case{0x00, 0x00, 0xFF}}) {
    SCOPED_TRACE(testing::Message()
                 << "colour " << int{c.colour} << " planes " << int{c.takesPart});
    Card card;
    card.enterPlanarMode();
    card.fillPlanes(7, {0x0F, 0xF0, 0x3C, 0xAA});
    card.setGraphics(0x02, c.colour);
    card.setGraphics(0x07, c.takesPart);
    // Bit 0x08 of this register selects read mode 1. The write mode bits stay 0, and the planes
    // have been filled by now.
    card.setGraphics(0x05, 0x48);
    EXPECT_EQ(card.vga.readMemory(7), c.expected);
  }
}

TEST(VgaMemoryTest, ChainedPixelsLieWhereTheUnchainedLayoutPutsThem) {
  struct Pixel {
    int x, y;
    std::uint8_t colour;
  };
  // The picks cover both ends of the screen, x values in different planes, and (318, 100), whose
  // address 32,318 lies in the upper half of the range.
  const Pixel pixels[] = {{0, 0, 1}, {5, 1, 2}, {3, 2, 3}, {318, 100, 4}, {319, 199, 5}};
  Card card;
  card.vga.setMode(VideoMode::graphics320x200);
  for (const Pixel& p : pixels) {
    // Chained, an address is simply y * 320 + x. The largest one here is 63,999, which still fits
    // the 16-bit address.
    card.vga.writeMemory(static_cast<std::uint16_t>(p.y * 320 + p.x), p.colour);
  }
  VideoFrame chained;
  card.vga.renderFrame(chained);
  for (const Pixel& p : pixels) {
    SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
    // The low two bits of x choose the plane and the rest choose the byte. Pixel (5, 1) is written
    // at address 325 and must lie in plane 1 at offset 81.
    const auto offset = static_cast<std::uint16_t>(p.y * 80 + p.x / 4);
    EXPECT_EQ(card.vga.plane(p.x & 3)[offset], p.colour);
    EXPECT_EQ(card.vga.readMemory(static_cast<std::uint16_t>(p.y * 320 + p.x)), p.colour);
    EXPECT_EQ(chained.pixels[p.y * 320 + p.x], p.colour);
  }

  // Unchaining keeps the picture; reads now take the plane from Read Map Select.
  card.modifyRegister(0x3C4, 0x04, 0x08, 0x04);
  VideoFrame unchained;
  card.vga.renderFrame(unchained);
  // Just the sequencer's chain bit has changed, and that affects CPU access; the plane bytes the
  // picture is drawn from are the same.
  EXPECT_EQ(unchained.pixels, chained.pixels);
  card.setGraphics(0x04, 1);
  // Offset 81 of plane 1 is pixel (5, 1), written above with colour 2. While chained, the same
  // address would have meant x = 81 in row 0.
  EXPECT_EQ(card.vga.readMemory(81), 2);
}

TEST(VgaMemoryTest, ChainedWritesStillObeyTheMapMask) {
  Card card;
  card.vga.setMode(VideoMode::graphics320x200);
  card.setMapMask(0x0E);
  card.vga.writeMemory(4, 0x77);  // plane 0: masked off
  card.vga.writeMemory(5, 0x66);  // plane 1
  // Addresses 4 and 5 both fall into byte 1, in planes 0 and 1, so one look at offset 1 shows the
  // blocked write and the one let through.
  EXPECT_EQ(card.planesAt(1), (Planes{0x00, 0x66, 0x00, 0x00}));
}

// --- Bulk accesses ------------------------------------------------------------------------
// Each bulk access must leave the card exactly as its loop of single accesses does, whatever the
// registers say: the same planes, registers and latches.

struct RegisterSetUp {
  const char* name;
  // Index and value pairs, applied on top of planar mode by prepareCard: the sequencer's first,
  // then the graphics controller's.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> sequencer;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> graphics;
};

const std::vector<RegisterSetUp>& registerSetUps() {
  // The first entry must stay the one that changes no register: the display generation and random
  // run tests take front() as a plain write mode 0 card with every plane enabled. The others pick
  // modes in which a shortcut for whole runs could differ from single accesses, because the result
  // depends on latches, read mode or chaining.
  static const std::vector<RegisterSetUp> setUps = {
      {"write mode 0, all planes", {}, {}},
      {"write mode 0, planes 0 and 2", {{0x02, 0x05}}, {}},
      {"write mode 0, no plane", {{0x02, 0x00}}, {}},
      {"write mode 1", {}, {{0x05, 0x41}}},
      {"write mode 1, planes 1 and 3", {{0x02, 0x0A}}, {{0x05, 0x41}}},
      {"write mode 0 under a bit mask", {}, {{0x08, 0x3C}}},
      {"write mode 0 with xor and rotation", {}, {{0x03, 0x1B}}},
      {"write mode 0 with set/reset", {}, {{0x00, 0x06}, {0x01, 0x0B}}},
      {"write mode 2", {}, {{0x05, 0x42}, {0x08, 0xF0}}},
      {"write mode 3", {}, {{0x05, 0x43}, {0x00, 0x09}}},
      {"read mode 1", {}, {{0x05, 0x48}, {0x02, 0x05}, {0x07, 0x0F}}},
      {"read map select 2", {}, {{0x04, 0x02}}},
      {"chain-4", {{0x04, 0x0E}}, {}},
      {"chain-4 in write mode 1", {{0x04, 0x0E}}, {{0x05, 0x41}}},
  };
  return setUps;
}

// A planar card with different bytes in every cell, then the set-up's registers.
void prepareCard(Card& card, const RegisterSetUp& setUp) {
  card.enterPlanarMode();
  for (std::size_t p = 0; p < 4; ++p) {
    card.setMapMask(static_cast<std::uint8_t>(1u << p));
    for (std::size_t offset = 0; offset < Vga::kPlaneSize; ++offset) {
      // The offset * 7 term changes from byte to byte but repeats every 256 bytes; offset / 251
      // breaks that repetition, and p * 61 sets the planes apart. At offset 12,345 the planes hold
      // 0xC0, 0xFD, 0x3A and 0x77, which the read below puts in the latches.
      card.vga.writeMemory(static_cast<std::uint16_t>(offset),
                           static_cast<std::uint8_t>(offset * 7 + offset / 251 + p * 61));
    }
  }
  card.setMapMask(0x0F);
  card.vga.readMemory(12'345);  // latches that differ from plane to plane
  // The set-up's registers go in last. Applied earlier, a write mode, map mask or chain bit would
  // change how the fill above lands in the planes.
  for (const auto& [index, value] : setUp.sequencer) card.setRegister(0x3C4, index, value);
  for (const auto& [index, value] : setUp.graphics) card.setGraphics(index, value);
}

// A latched write of all planes at an address no case touches shows what the latches held.
Planes latchesOf(Card& card) {
  // Chaining must be off, all planes enabled and write mode 1 on, or the probe write would not put
  // each latch into its own plane. This overwrites registers and four bytes of the card, so call
  // it after everything else has been compared.
  card.vga.out(0x3C4, 0x04);
  card.vga.out(0x3C5, 0x06);
  card.setMapMask(0x0F);
  card.setGraphics(0x05, 0x41);
  card.vga.writeMemory(20'000, 0);
  return card.planesAt(20'000);
}

void expectSameCards(Card& bulk, Card& single) {
  // The planes and registers are compared before latchesOf, which changes both cards.
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_TRUE(std::ranges::equal(bulk.vga.plane(p), single.vga.plane(p))) << "plane " << p;
  }
  // The plotting loop leaves index 0x02 selected, and a bulk pixel call has to leave the port in
  // the same state.
  EXPECT_EQ(bulk.vga.in(0x3C4), single.vga.in(0x3C4)) << "sequencer index";
  for (std::uint8_t i = 0; i < 5; ++i) {
    // This includes the map mask, which after a run of pixels must be the one of the last pixel's
    // plane and not the value from before the run.
    EXPECT_EQ(bulk.vga.sequencer(i), single.vga.sequencer(i)) << "sequencer " << int{i};
  }
  EXPECT_EQ(latchesOf(bulk), latchesOf(single));
}

// One piece of work in two forms. Each form is given its own card and both cards start out alike,
// so a difference afterwards comes from the call.
struct BulkCase {
  std::string name;
  std::function<void(Vga&)> bulk;
  std::function<void(Vga&)> single;
};

std::vector<std::uint8_t> somePixels(std::size_t count) {
  std::vector<std::uint8_t> pixels(count);
  // Values wrap at 256: pixel 0 is 0xC1, pixel 1 is 0xC4 and pixel 21 is 0. Neighbours differ, so
  // a pixel put one place off is noticed.
  for (std::size_t i = 0; i < count; ++i) pixels[i] = static_cast<std::uint8_t>(0xC1 + 3 * i);
  return pixels;
}

// The lambdas capture by value, here and in the builders below, because the case outlives the call
// that makes it.
BulkCase fillCase(std::uint16_t address, std::size_t count) {
  return {"fillMemory " + std::to_string(address) + " x" + std::to_string(count),
          [=](Vga& vga) { vga.fillMemory(address, count, 0x5E); },
          [=](Vga& vga) {
            for (std::size_t i = 0; i < count; ++i) {
              // The cast wraps the address at 64 KB: a run of 12 from 65,530 ends at address 5.
              vga.writeMemory(static_cast<std::uint16_t>(address + i), 0x5E);
            }
          }};
}

BulkCase copyCase(std::uint16_t source, std::uint16_t destination, std::size_t count) {
  return {"copyMemory " + std::to_string(source) + " to " + std::to_string(destination) + " x" +
              std::to_string(count),
          [=](Vga& vga) { vga.copyMemory(source, destination, count); },
          [=](Vga& vga) {
            // The order is one read and one write per byte, upwards. Copying from 1,000 to 1,003
            // therefore repeats the first three bytes: by the time 1,003 is read it already holds
            // the byte of 1,000. Each read also loads the latches, so in write mode 1 this copies
            // whole planes, and after a count of 0 the latches must be as they were.
            for (std::size_t i = 0; i < count; ++i) {
              vga.writeMemory(static_cast<std::uint16_t>(destination + i),
                              vga.readMemory(static_cast<std::uint16_t>(source + i)));
            }
          }};
}

// The reference for one unchained pixel: x & 3 selects the plane and x / 4 the byte after row, so
// x = 254 is plane 2, byte 63. It does not restore the sequencer index or the map mask, and that
// leftover state is part of what the bulk calls must reproduce.
void plotThroughMapMask(Vga& vga, std::uint16_t row, std::size_t x, std::uint8_t colour) {
  vga.out(0x3C4, 0x02);
  vga.out(0x3C5, static_cast<std::uint8_t>(1u << (x & 3)));
  vga.writeMemory(static_cast<std::uint16_t>(row + x / 4), colour);
}

BulkCase pixelsCase(std::uint16_t row, std::size_t x, std::size_t count) {
  return {"writePixels " + std::to_string(row) + " at " + std::to_string(x) + " x" +
              std::to_string(count),
          [=](Vga& vga) { vga.writePixels(row, x, somePixels(count)); },
          [=](Vga& vga) {
            const auto pixels = somePixels(count);
            // The address wraps inside the helper: with row 65,500 the pixel at x = 299 goes to
            // byte 65,574, which is address 38.
            for (std::size_t i = 0; i < count; ++i) plotThroughMapMask(vga, row, x + i, pixels[i]);
          }};
}

BulkCase fillPixelsCase(std::uint16_t row, std::size_t x, std::size_t count) {
  return {"fillPixels " + std::to_string(row) + " at " + std::to_string(x) + " x" +
              std::to_string(count),
          [=](Vga& vga) { vga.fillPixels(row, x, count, 0xA7); },
          [=](Vga& vga) {
            for (std::size_t i = 0; i < count; ++i) plotThroughMapMask(vga, row, x + i, 0xA7);
          }};
}

// The cases cover empty runs, single items, wraps at 64 KB, overlaps and runs that start or end in
// the middle of a group of four pixels. For instance, fillPixels at x = 2 for 3 pixels touches
// planes 2 and 3 of one byte and plane 0 of the next.
std::vector<BulkCase> bulkCases() {
  return {
      fillCase(32'000, 16'000),  // a work page cleared
      fillCase(100, 1),
      fillCase(65'530, 12),  // wraps at the end of the window
      fillCase(7, 0),
      copyCase(32'810, 16'810, 10),  // a tile row
      copyCase(32'000, 0, 16'000),   // a whole page
      copyCase(1'000, 1'003, 40),    // forward into its own bytes
      copyCase(1'003, 1'000, 40),    // backward over its own bytes
      copyCase(2'000, 2'000, 9),
      copyCase(65'520, 30, 40),  // the source wraps
      copyCase(30, 65'520, 40),  // the destination wraps
      copyCase(5, 6, 0),
      pixelsCase(32'000, 0, 320),  // a whole row
      pixelsCase(32'080, 1, 1),
      pixelsCase(32'080, 5, 7),
      pixelsCase(32'160, 254, 66),
      pixelsCase(65'500, 100, 200),  // past the end of the window
      pixelsCase(40, 3, 0),
      fillPixelsCase(32'000, 0, 320),
      fillPixelsCase(32'080, 2, 3),
      fillPixelsCase(32'080, 13, 15),
      fillPixelsCase(32'080, 13, 16),  // long enough to fill plane by plane
      fillPixelsCase(32'240, 3, 129),
      fillPixelsCase(65'520, 30, 100),
      fillPixelsCase(40, 3, 0),
  };
}

TEST(VgaBulkTest, EveryBulkAccessEqualsItsLoopOfSingleAccesses) {
  const auto cases = bulkCases();
  for (const RegisterSetUp& setUp : registerSetUps()) {
    for (const BulkCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << setUp.name);
      Card bulk;
      Card single;
      prepareCard(bulk, setUp);
      prepareCard(single, setUp);
      // Both counters are noted after prepareCard, whose own writes raise them.
      const std::uint64_t before = bulk.vga.generation();
      const std::uint64_t singleBefore = single.vga.generation();
      c.bulk(bulk.vga);
      c.single(single.vga);
      // The comparison asks whether each counter rose, not by how much, so a bulk call need not
      // count once per byte. It has to come before expectSameCards, which writes to both cards.
      EXPECT_EQ(bulk.vga.generation() > before, single.vga.generation() > singleBefore);
      expectSameCards(bulk, single);
    }
  }
}

// A bulk access raises the display's generation exactly where its loop of single accesses does,
// wherever the display starts (page 0, page 1, a window that wraps at 64 KB).
TEST(VgaBulkTest, EveryBulkAccessTellsTheDisplayAsItsSingleAccessesDo) {
  const auto cases = bulkCases();
  for (const std::uint16_t start : {0, 16'000, 60'000, 32'000}) {
    for (const BulkCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", display start " << start);
      Card bulk;
      Card single;
      prepareCard(bulk, registerSetUps().front());
      prepareCard(single, registerSetUps().front());
      for (Card* card : {&bulk, &single}) {
        // The start address is split over two registers: 16,000 is 0x3E80, so 0x3E goes to index
        // 0x0C and 0x80 to index 0x0D.
        card->setRegister(0x3D4, 0x0C, static_cast<std::uint8_t>(start >> 8));
        card->setRegister(0x3D4, 0x0D, static_cast<std::uint8_t>(start & 0xFF));
      }
      // Noted after the start address is set, because moving the display raises this counter as
      // well.
      const std::uint64_t before = bulk.vga.displayGeneration();
      const std::uint64_t singleBefore = single.vga.displayGeneration();
      c.bulk(bulk.vga);
      c.single(single.vga);
      EXPECT_EQ(bulk.vga.displayGeneration() > before,
                single.vga.displayGeneration() > singleBefore);
    }
  }
}

// Many runs one after another, as a frame of an animation gives them, at random places.
TEST(VgaBulkTest, RandomRunsOfPixelsEqualPlotsThroughTheMapMask) {
  // The fixed seed yields the same runs each time, so a failure can be repeated.
  std::mt19937 random(7);
  Card bulk;
  Card single;
  prepareCard(bulk, registerSetUps().front());
  prepareCard(single, registerSetUps().front());
  for (int run = 0; run < 2'000; ++run) {
    // The row is a multiple of 80 bytes from 32,000, at most 47,920, so the runs stay clear of the
    // address that latchesOf overwrites.
    const auto row = static_cast<std::uint16_t>(32'000 + 80 * (random() % 200));
    const std::size_t x = random() % 320;
    // The count is at most 320 - x, so a run ends within its row. Since x is at most 319, the
    // divisor is at least 2. Nine runs in ten are at most 8 pixels long, every tenth may fill the
    // rest of the row, and 0 can occur in both.
    const std::size_t count =
        random() % (run % 10 == 0 ? 321 - x : std::min<std::size_t>(9, 321 - x));
    const BulkCase c =
        random() % 2 == 0 ? pixelsCase(row, x, count) : fillPixelsCase(row, x, count);
    c.bulk(bulk.vga);
    c.single(single.vga);
  }
  expectSameCards(bulk, single);
}

// --- Registers ------------------------------------------------------------------------------

TEST(VgaRegisterTest, EveryRegisterReadsBackAsWrittenAndIndexesPastTheLastAreIgnored) {
  struct Bank {
    std::uint16_t indexPort;
    int count;
    std::function<std::uint8_t(const Vga&, std::uint8_t)> read;
  };
  const Bank banks[] = {
      {0x3C4, 5, [](const Vga& v, std::uint8_t i) { return v.sequencer(i); }},
      {0x3CE, 9, [](const Vga& v, std::uint8_t i) { return v.graphics(i); }},
      {0x3D4, 0x19, [](const Vga& v, std::uint8_t i) { return v.crtc(i); }},
  };
  for (const Bank& bank : banks) {
    SCOPED_TRACE(testing::Message() << "index port " << std::hex << bank.indexPort);
    Card card;
    // Two indexes beyond the last register are written as well; those writes must not land
    // anywhere.
    for (int i = 0; i < bank.count + 2; ++i) {
      card.setRegister(bank.indexPort, static_cast<std::uint8_t>(i),
                       static_cast<std::uint8_t>(0xA5 ^ i));
    }
    // Noted after the writes, because the loop below just selects indexes and reads, which must
    // not count as a change of the screen.
    const std::uint64_t generation = card.vga.generation();
    for (int i = 0; i < bank.count + 2; ++i) {
      const auto index = static_cast<std::uint8_t>(i);
      // 0xFF stands for an index without a register. It cannot be mistaken for a stored value,
      // since 0xA5 ^ i is 0xFF only for i = 0x5A, far above the indexes used.
      const std::uint8_t expected = i < bank.count ? static_cast<std::uint8_t>(0xA5 ^ i) : 0xFF;
      card.vga.out(bank.indexPort, index);
      // The index port reads back what was selected even when no register exists at that index.
      EXPECT_EQ(card.vga.in(bank.indexPort), index);
      EXPECT_EQ(card.vga.in(bank.indexPort + 1), expected) << "index " << i;
      EXPECT_EQ(bank.read(card.vga, index), expected) << "index " << i;
    }
    EXPECT_EQ(card.vga.generation(), generation);
  }
}

TEST(VgaRegisterTest, StartAddressWordsGiveTheDisplayStart) {
  struct Case {
    std::uint16_t high, low, start;
  };
  // The high byte of each word is the value: 0x3E0C and 0x800D store 0x3E and 0x80, and 0x3E80 is
  // 16,000. Likewise 0x7D00 is 32,000.
  for (const Case c : {Case{0x3E0C, 0x800D, 16'000}, Case{0x7D0C, 0x000D, 32'000},
                       Case{0x000C, 0x000D, 0}, Case{0xFF0C, 0xFF0D, 0xFFFF}}) {
    Card card;
    card.enterPlanarMode();
    card.vga.outWord(0x3D4, c.high);
    card.vga.outWord(0x3D4, c.low);
    EXPECT_EQ(card.vga.displayStart(), c.start);
    EXPECT_EQ(card.vga.crtc(0x0C), c.high >> 8);
    EXPECT_EQ(card.vga.crtc(0x0D), c.low >> 8);
  }
}

TEST(VgaRegisterTest, PortsOfNoRegisterReadOpenAndChangeNothing) {
  Card card;
  card.enterPlanarMode();
  const std::uint64_t generation = card.vga.generation();
  // Both a byte and a word are written, as a word write could also reach the port above the one
  // named.
  for (const std::uint16_t port : {0x3C0, 0x3C2, 0x3B4, 0x3B5, 0x3D0, 0x60}) {
    card.vga.out(port, 0x12);
    card.vga.outWord(port, 0x3456);
    EXPECT_EQ(card.vga.in(port), 0xFF) << "port " << std::hex << port;
  }
  EXPECT_EQ(card.vga.generation(), generation);
  // 0x0F is the mask left by enterPlanarMode, so no stray write reached the sequencer.
  EXPECT_EQ(card.vga.sequencer(0x02), 0x0F);
  EXPECT_EQ(card.vga.displayStart(), 0);
}

// --- BIOS mode sets -------------------------------------------------------------------------

TEST(VgaBiosTest, ModeSetsLeaveTheirRegistersAndAClearScreen) {
  struct Case {
    VideoMode mode;
    // Index and expected value of those registers that the test checks after the mode set.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sequencer, graphics, crtc;
    int textRows;
  };
  const Case cases[] = {
      {VideoMode::graphics320x200,
       {{0x02, 0x0F}, {0x04, 0x0E}},
       {{0x05, 0x40}, {0x06, 0x05}, {0x08, 0xFF}},
       {{0x13, 0x28}, {0x14, 0x40}, {0x17, 0xA3}, {0x0C, 0}, {0x0D, 0}},
       25},
      {VideoMode::graphics640x480,
       {{0x02, 0x0F}, {0x04, 0x06}},
       {{0x05, 0x00}},
       {{0x17, 0xE3}},
       30},
      {VideoMode::text80x25, {{0x02, 0x03}, {0x04, 0x02}}, {{0x05, 0x10}}, {{0x14, 0x1F}}, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
    Card card;
    card.enterPlanarMode();
    // Marks all four planes at the start, at the borders of the 16,000-byte pages and at the very
    // end, so that both clearing and sparing show up.
    for (const std::uint16_t offset : {0, 16'000, 32'000, 65'535})
      card.vga.writeMemory(offset, 0x77);
    // Moves the display away from 0 first; the mode set has to bring it back, as the expected
    // zeros in registers 0x0C and 0x0D require.
    card.vga.outWord(0x3D4, 0x3E0C);
    card.vga.setMode(c.mode);
    EXPECT_EQ(card.vga.mode(), c.mode);
    for (const auto& [i, v] : c.sequencer) EXPECT_EQ(card.vga.sequencer(i), v) << "seq " << int{i};
    for (const auto& [i, v] : c.graphics) EXPECT_EQ(card.vga.graphics(i), v) << "gc " << int{i};
    for (const auto& [i, v] : c.crtc) EXPECT_EQ(card.vga.crtc(i), v) << "crtc " << int{i};
    // The chained 320x200 screen covers the first 16,000 bytes of each plane; beyond them
    // (the later pages of the unchained mode) the BIOS clears nothing.
    const bool chained = c.mode == VideoMode::graphics320x200;
    for (std::size_t p = 0; p < 4; ++p) {
      for (const std::uint16_t offset : {0, 15'999, 16'000, 32'000, 65'535}) {
        // The chained mode clears its 64,000 addresses, which are 16,000 bytes per plane, so the
        // marks from 16,000 on survive. In the other modes the marks must be gone everywhere.
        const bool shown = !chained || offset < 16'000;
        const std::uint8_t expected = shown ? 0 : (offset == 15'999 ? 0 : 0x77);
        EXPECT_EQ(card.vga.plane(p)[offset], expected) << "plane " << p << " offset " << offset;
      }
    }
    // The 640x480 mode has 480 / 16 = 30 text rows. The 320x200 mode reports 25, although the text
    // calls have no effect in it.
    EXPECT_EQ(card.vga.text().rows(), c.textRows);
    EXPECT_EQ(card.vga.cursor(), TextCursor{});
  }
}

TEST(VgaBiosTest, UnchainingLeavesByteAddressedPlanes) {
  Card card;
  card.enterPlanarMode();
  EXPECT_EQ(card.vga.sequencer(0x04), 0x06);
  EXPECT_EQ(card.vga.graphics(0x05), 0x40);
  EXPECT_EQ(card.vga.graphics(0x06), 0x05);
  EXPECT_EQ(card.vga.crtc(0x14), 0x00);
  EXPECT_EQ(card.vga.crtc(0x17), 0xE3);
  // A pixel plotted the game's way: plane of x, then the mask back to all planes.
  card.setMapMask(1 << (5 & 3));
  card.vga.writeMemory(1 * 80 + 5 / 4, 9);
  card.setMapMask(0x0F);
  EXPECT_EQ(card.planesAt(81), (Planes{0, 9, 0, 0}));
  // Offset 325 is where the pixel's address would be if the card were still chained; nothing may
  // have been written there.
  EXPECT_EQ(card.planesAt(1 * 320 + 5), (Planes{0, 0, 0, 0}));
}

TEST(VgaBiosTest, AnUnknownModeNumberChangesNothing) {
  Card card;
  card.enterPlanarMode();
  card.vga.writeMemory(10, 3);
  // The number is not one of the modes used here, and the call has to return with mode, registers
  // and memory as they were.
  card.vga.setMode(static_cast<VideoMode>(0x42));
  EXPECT_EQ(card.vga.mode(), VideoMode::graphics320x200);
  EXPECT_EQ(card.vga.sequencer(0x04), 0x06);
  EXPECT_EQ(card.vga.plane(0)[10], 3);
}

TEST(VgaBiosTest, Mode13hLoadsTheDefaultPalette) {
  struct Entry {
    std::uint8_t index;
    Rgb colour;
  };
  const Entry entries[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},    {7, {42, 42, 42}},
      {15, {63, 63, 63}},  {16, {0, 0, 0}},     {17, {5, 5, 5}},     {31, {63, 63, 63}},
      {32, {0, 0, 63}},    {36, {63, 0, 63}},   {40, {63, 0, 0}},    {44, {63, 63, 0}},
      {48, {0, 63, 0}},    {52, {0, 63, 63}},   {55, {0, 16, 63}},   {56, {31, 31, 63}},
      {80, {45, 45, 63}},  {104, {0, 0, 28}},   {130, {21, 14, 28}}, {176, {0, 0, 16}},
      {228, {16, 11, 16}}, {247, {11, 12, 16}}, {248, {0, 0, 0}},    {255, {0, 0, 0}},
  };
  Card card;
  // Two entries are spoilt first, so the test shows that the mode set loads the palette again,
  // including the black entries at its end.
  card.setDac(1, {9, 9, 9});
  card.setDac(250, {9, 9, 9});
  card.vga.setMode(VideoMode::graphics320x200);
  for (const Entry& e : entries) EXPECT_EQ(card.vga.dacEntry(e.index), e.colour) << int{e.index};
  for (int i = 248; i < 256; ++i) EXPECT_EQ(card.vga.dacEntry(i), (Rgb{0, 0, 0})) << i;
}

// --- DAC ------------------------------------------------------------------------------------

TEST(VgaDacTest, DataWritesStepThroughRedGreenBlueAndWrapAfterEntry255) {
  Card card;
  card.vga.out(0x3C8, 254);
  // Nine bytes make three entries. The index moves on after each blue, from 254 to 255 and then
  // round to 0.
  for (std::uint8_t v = 1; v <= 9; ++v) card.vga.out(0x3C9, v);
  EXPECT_EQ(card.vga.dacEntry(254), (Rgb{1, 2, 3}));
  EXPECT_EQ(card.vga.dacEntry(255), (Rgb{4, 5, 6}));
  EXPECT_EQ(card.vga.dacEntry(0), (Rgb{7, 8, 9}));
  // Entry 0 was the last one completed, so the index already points to 1.
  EXPECT_EQ(card.vga.in(0x3C8), 1);
  EXPECT_EQ(card.vga.in(0x3C7), 0x00);  // write state
}

TEST(VgaDacTest, ComponentsKeepSixBits) {
  Card card;
  // The upper two bits are dropped and not clamped: 0xFF becomes 0x3F, while 0x40 becomes 0.
  card.setDac(3, {0xFF, 0x40, 0x3F});
  EXPECT_EQ(card.vga.dacEntry(3), (Rgb{0x3F, 0x00, 0x3F}));
}

TEST(VgaDacTest, AnEntryChangesOnlyWithItsBlueAndANewIndexStartsAgainAtRed) {
  Card card;
  card.setDac(10, {1, 2, 3});
  // Red and green alone must leave the entry as it was, because the three components take effect
  // together with blue.
  card.vga.out(0x3C8, 10);
  card.vga.out(0x3C9, 40);
  card.vga.out(0x3C9, 41);
  EXPECT_EQ(card.vga.dacEntry(10), (Rgb{1, 2, 3}));
  // Without the restart at red, the 4 would be taken as the missing blue and entry 10 would become
  // {40, 41, 4}.
  card.setDac(10, {4, 5, 6});
  EXPECT_EQ(card.vga.dacEntry(10), (Rgb{4, 5, 6}));
  EXPECT_EQ(card.vga.dacEntry(11), (Rgb{0, 0, 0}));
}

TEST(VgaDacTest, ReadIndexStepsThroughEntriesAndWraps) {
  Card card;
  card.setDac(255, {11, 12, 13});
  card.setDac(0, {21, 22, 23});
  card.vga.out(0x3C7, 255);
  EXPECT_EQ(card.vga.in(0x3C7), 0x03);  // read state
  std::vector<int> read;
  // Reading also moves on after three components, and from entry 255 it continues at entry 0.
  for (int i = 0; i < 6; ++i) read.push_back(card.vga.in(0x3C9));
  EXPECT_EQ(read, (std::vector<int>{11, 12, 13, 21, 22, 23}));
}

TEST(VgaDacTest, BiosBlocksSetAndReadEntriesWrappingPast255) {
  Card card;
  std::vector<std::uint8_t> table(30);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i + 1);
  table[0] = 0xC1;  // only six bits reach the DAC
  // Ten entries from 250 cover 250 to 255 and then 0 to 3. Entry 255 is the sixth, so it takes
  // table bytes 15 to 17, and entry 3 is the tenth and takes bytes 27 to 29.
  card.vga.setDacBlock(250, 10, table);
  EXPECT_EQ(card.vga.dacEntry(250), (Rgb{1, 2, 3}));
  EXPECT_EQ(card.vga.dacEntry(255), (Rgb{16, 17, 18}));
  EXPECT_EQ(card.vga.dacEntry(3), (Rgb{28, 29, 30}));
  std::vector<std::uint8_t> back(30);
  card.vga.readDacBlock(250, 10, back);
  for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], table[i] & 0x3F) << i;
}

TEST(VgaDacTest, BiosBlocksNeverGoPastTheirTable) {
  Card card;
  card.vga.setMode(VideoMode::graphics320x200);
  const std::array<std::uint8_t, 7> table = {1, 2, 3, 4, 5, 6, 7};
  // 256 entries are asked for, but 7 bytes hold two whole entries. The seventh byte is not enough
  // for a third, so entry 2 keeps its colour.
  card.vga.setDacBlock(0, 256, table);
  EXPECT_EQ(card.vga.dacEntry(1), (Rgb{4, 5, 6}));
  EXPECT_EQ(card.vga.dacEntry(2), (Rgb{0, 42, 0}));  // the default stays
  std::array<std::uint8_t, 4> back{9, 9, 9, 9};
  card.vga.readDacBlock(1, 256, back);
  // One entry fits into the four bytes, and the fourth must keep its 9.
  EXPECT_EQ(back, (std::array<std::uint8_t, 4>{4, 5, 6, 9}));
}

// --- Retrace --------------------------------------------------------------------------------

TEST(VgaRetraceTest, StatusFollowsTheMachineClockAtSeventyFramesASecond) {
  struct Case {
    PitTime at;
    std::uint8_t status;
  };
  // The frame length is rounded down to whole clock ticks, and the retrace is the first sixteenth
  // of each frame.
  constexpr PitTime frame = kPitHz / 70;
  constexpr PitTime retrace = frame / 16;
  static_assert(frame == 17'045 && retrace == 1'065);
  // The status depends on the position within the frame: 0 to 1,064 reads 0x09 and 1,065 to 17,044
  // reads 0. The times around 70 frames show that this still holds after many periods.
  for (const Case c : {Case{0, 0x09}, Case{retrace - 1, 0x09}, Case{retrace, 0x00},
                       Case{frame - 1, 0x00}, Case{frame, 0x09}, Case{frame + retrace, 0x00},
                       Case{70 * frame + 5, 0x09}, Case{70 * frame - 5, 0x00}}) {
    // Each time gets its own card, because reading the status can itself move the clock on.
    Card card;
    card.machine.waitUntil(c.at);
    EXPECT_EQ(card.vga.in(0x3DA), c.status) << "at " << c.at;
  }
}

TEST(VgaRetraceTest, WaitingForTheRetraceEndsAtItsStartWithinAFewReads) {
  Card card;
  // Tick 5,000 is past the first retrace, so the wait runs to the start of the next frame.
  card.machine.waitUntil(5'000);
  // Starts at 1 so that the read which ends the loop is counted too.
  int reads = 1;
  while (!(card.vga.in(0x3DA) & 8) && reads < 1000) ++reads;
  // The clock must stand exactly on the frame start. Polling takes the clock to the edge, so a
  // game's busy loop ends after a few reads and not after thousands.
  EXPECT_EQ(card.clock.now(), Vga::kFramePeriod);
  EXPECT_LE(reads, 3);
}

TEST(VgaRetraceTest, WaitingOutARetraceThenForTheNextMeetsTheNextFrameStart) {
  Card card;
  card.machine.waitUntil(100);  // inside the first retrace
  // Starts at 2, one for the final read of each of the two loops.
  int reads = 2;
  while ((card.vga.in(0x3DA) & 8) && reads < 1000) ++reads;
  EXPECT_EQ(card.clock.now(), Vga::kRetraceLength);
  while (!(card.vga.in(0x3DA) & 8) && reads < 1000) ++reads;
  EXPECT_EQ(card.clock.now(), Vga::kFramePeriod);
  EXPECT_LE(reads, 6);
}

TEST(VgaRetraceTest, RepeatedReadsMoveTimeOnlyToTheNextEdge) {
  Card card;
  card.machine.waitUntil(2 * Vga::kFramePeriod + 10);
  card.vga.in(0x3DA);
  EXPECT_EQ(card.clock.now(), 2 * Vga::kFramePeriod + 10);  // the first look finds news
  card.vga.in(0x3DA);
  // The second look has nothing new to report, so it waits for the next edge, here the end of the
  // retrace.
  EXPECT_EQ(card.clock.now(), 2 * Vga::kFramePeriod + Vga::kRetraceLength);
  card.vga.in(0x3DA);
  card.vga.in(0x3DA);
  // What is fixed here is where the two further reads end up, not which of them moves the clock.
  EXPECT_EQ(card.clock.now(), 3 * Vga::kFramePeriod);
}

// A clock whose sleeps end late, as a browser's timers do.
class OversleepingScheduler final : public Scheduler {
 public:
  explicit OversleepingScheduler(PitTime late) : late_(late) {}
  PitTime now() const override { return now_; }
  // A wait ends late_ ticks after the time asked for, and the clock does not go backwards. Even a
  // time just past moves it: at 7,386 with a lateness of 2,386, waiting for 6,000 ends at 8,386.
  void waitUntil(PitTime t) override { now_ = std::max(now_, t + late_); }

 private:
  PitTime late_;
  PitTime now_ = 0;
};

TEST(VgaRetraceTest, AWaitThatSleepsPastTheWholeRetraceStillSeesItOnce) {
  // This is 2,386 ticks against a retrace of 1,065, so a sleep aimed at the start of a retrace
  // wakes up after its end.
  constexpr PitTime late = 2 * kPitHz / 1000;  // 2 ms, longer than the retrace
  static_assert(late > Vga::kRetraceLength);
  OversleepingScheduler scheduler(late);
  Vga vga(scheduler);
  // Wakes at 7,386, in frame 0 and outside its retrace, so the first retrace to be seen is that of
  // frame 1.
  scheduler.waitUntil(5'000);
  for (int frame = 1; frame <= 5; ++frame) {
    // The count covers both loops and stops them at 100, so a retrace that is missed for good
    // fails the assertion below and does not hang the test. A sleep for tick 17,045 ends at
    // 19,431, after the retrace ended at 18,110, yet the retrace bit must still be reported.
    int reads = 0;
    while ((vga.in(0x3DA) & 8) != 0 && reads < 100) ++reads;
    while ((vga.in(0x3DA) & 8) == 0 && reads < 100) ++reads;
    ASSERT_LT(reads, 100) << "frame " << frame;
    // Seen in the frame it began, not one or more frames later.
    EXPECT_EQ(scheduler.now() / Vga::kFramePeriod, frame) << "frame " << frame;
  }
}

// --- Text output ----------------------------------------------------------------------------

TEST(VgaTextTest, TeletypeOutputAdvancesWrapsAndHandlesCarriageReturnAndLineFeed) {
  struct Cell {
    int row, column;
    char character;
  };
  struct Case {
    const char* name;
    VideoMode mode;
    TextCursor from;
    std::string text;
    std::vector<Cell> cells;
    TextCursor to;
  };
  // Each case lists the cells worth checking, not the whole screen. In the carriage return case
  // 'a' and 'b' go to columns 40 and 41, then 'c' to column 0. In "M\x94g" the escape ends before
  // 'g', which is not a hexadecimal digit.
  const Case cases[] = {
      {"advance",
       VideoMode::text80x25,
       {10, 1},
       "M\x94g",
       {{10, 1, 'M'}, {10, 2, '\x94'}, {10, 3, 'g'}},
       {10, 4}},
      {"wrap",
       VideoMode::text80x25,
       {3, 78},
       "xyz",
       {{3, 78, 'x'}, {3, 79, 'y'}, {4, 0, 'z'}},
       {4, 1}},
      {"CR LF",
       VideoMode::text80x25,
       {5, 10},
       "ab\r\ncd",
       {{5, 11, 'b'}, {6, 0, 'c'}, {6, 1, 'd'}},
       {6, 2}},
      {"LF keeps the column",
       VideoMode::text80x25,
       {5, 10},
       "a\nb",
       {{5, 10, 'a'}, {6, 11, 'b'}},
       {6, 12}},
      {"CR only", VideoMode::text80x25, {7, 40}, "ab\rc", {{7, 0, 'c'}, {7, 41, 'b'}}, {7, 1}},
      {"mode 12h box row",
       VideoMode::graphics640x480,
       {14, 15},
       "+-",
       {{14, 15, '+'}, {14, 16, '-'}},
       {14, 17}},
      {"mode 12h has 30 rows",
       VideoMode::graphics640x480,
       {28, 79},
       "pq",
       {{28, 79, 'p'}, {29, 0, 'q'}},
       {29, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Card card;
    card.vga.setMode(c.mode);
    card.vga.setCursor(c.from.row, c.from.column);
    // The colours are foreground 1 on background 7, which a cell stores as 0x71 with the
    // background in the high half.
    card.vga.writeText(c.text, 1, 7);
    for (const Cell& cell : c.cells) {
      // The cast is needed because char may be signed, and '\x94' would then be negative and not
      // 0x94.
      EXPECT_EQ(card.vga.text().cell(cell.row, cell.column),
                (TextCell{static_cast<std::uint8_t>(cell.character), 0x71}))
          << cell.row << "," << cell.column;
    }
    EXPECT_EQ(card.vga.cursor(), c.to);
  }
}

TEST(VgaTextTest, OutputBelowTheLastRowScrollsInABlankRowOfItsColour) {
  struct Case {
    VideoMode mode;
    int lastRow;
    TextCursor from;
    std::string text;
    TextCursor to;
  };
  const Case cases[] = {
      {VideoMode::text80x25, 24, {24, 5}, "\n", {24, 5}},
      {VideoMode::text80x25, 24, {24, 79}, "z", {24, 0}},
      {VideoMode::graphics640x480, 29, {29, 5}, "\r\n", {29, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " " << c.from.column);
    Card card;
    card.vga.setMode(c.mode);
    // T, U and B mark the top row, the second row and the last row. After a scroll by one row T is
    // gone, U is in row 0 and B is one row above the bottom.
    card.vga.writeText("T", 7, 0);
    card.vga.setCursor(1, 0);
    card.vga.writeText("U", 7, 0);
    card.vga.setCursor(c.lastRow, 0);
    card.vga.writeText("B", 7, 0);
    card.vga.setCursor(c.from.row, c.from.column);
    card.vga.writeText(c.text, 2, 4);
    const TextScreen& text = card.vga.text();
    EXPECT_EQ(text.cell(0, 0).character, 'U');
    EXPECT_EQ(text.cell(c.lastRow - 1, 0).character, 'B');
    for (int column = 0; column < 80; ++column) {
      // The new row is blank in the colours of the output that caused the scroll, 2 on 4, and not
      // in those of the text already on the screen.
      EXPECT_EQ(text.cell(c.lastRow, column), (TextCell{' ', 0x42})) << column;
    }
    EXPECT_EQ(card.vga.cursor(), c.to);
  }
  Card card;
  // A character in the last cell is stored first and then scrolls the screen, so it is found at
  // the end of row 23. The new Card is in an 80x25 text mode without a mode set.
  card.vga.setCursor(24, 79);
  card.vga.writeText("z", 7, 0);
  EXPECT_EQ(card.vga.text().cell(23, 79).character, 'z');
}

TEST(VgaTextTest, ClearFillsEveryCellWithTheColourAndHomesTheCursor) {
  for (const VideoMode mode : {VideoMode::text80x25, VideoMode::graphics640x480}) {
    Card card;
    card.vga.setMode(mode);
    card.vga.setCursor(9, 9);
    // Leaves a cell with other colours and a cursor away from the origin, so the clear has
    // something to undo.
    card.vga.writeText("x", 15, 0);
    card.vga.clearText(1, 7);
    const TextScreen& text = card.vga.text();
    for (int row = 0; row < text.rows(); ++row) {
      for (int column = 0; column < 80; ++column) {
        ASSERT_EQ(text.cell(row, column), (TextCell{' ', 0x71})) << row << "," << column;
      }
    }
    EXPECT_EQ(card.vga.cursor(), TextCursor{});
  }
}

TEST(VgaTextTest, CursorPositionsOutsideTheScreenArePulledToItsEdge) {
  struct Case {
    VideoMode mode;
    int row, column;
    TextCursor expected;
  };
  // Row and column are limited separately: (-3, 200) becomes (0, 79). The last row depends on the
  // mode, 24 or 29.
  for (const Case c :
       {Case{VideoMode::text80x25, -3, 200, {0, 79}}, Case{VideoMode::text80x25, 40, -1, {24, 0}},
        Case{VideoMode::graphics640x480, 29, 79, {29, 79}},
        Case{VideoMode::graphics640x480, 30, 80, {29, 79}}}) {
    Card card;
    card.vga.setMode(c.mode);
    card.vga.setCursor(c.row, c.column);
    EXPECT_EQ(card.vga.cursor(), c.expected) << c.row << "," << c.column;
  }
}

TEST(VgaTextTest, TextServicesDoNothingInMode13h) {
  Card card;
  card.vga.setMode(VideoMode::graphics320x200);
  // An unchanged counter shows that none of the three calls reported a change to the front end.
  const std::uint64_t generation = card.vga.generation();
  card.vga.setCursor(5, 5);
  card.vga.writeText("abc", 1, 7);
  card.vga.clearText(1, 7);
  EXPECT_EQ(card.vga.generation(), generation);
  EXPECT_EQ(card.vga.text().cell(5, 5), TextCell{});
  for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(card.vga.plane(p)[0], 0);
}

// --- Rendering ------------------------------------------------------------------------------

std::uint8_t pattern(int x, int y) {
  // Pixel (0, 0) is 1, so an unwritten zero is noticed there, and a step of 7 along a row and 13
  // down a column reveals shifted pixels. The value is cut to 8 bits.
  return static_cast<std::uint8_t>(x * 7 + y * 13 + 1);
}

TEST(VgaRenderTest, PlanarFrameShowsThePageAtTheDisplayStart) {
  Card card;
  card.enterPlanarMode();
  for (std::size_t p = 0; p < 4; ++p) {
    card.setMapMask(static_cast<std::uint8_t>(1u << p));
    for (int y = 0; y < 200; ++y) {
      for (int b = 0; b < 80; ++b) {
        // Plane p of byte b holds the pixel at x = b * 4 + p, so the pattern is stored by plane
        // and compared below by screen position.
        card.vga.writeMemory(static_cast<std::uint16_t>(16'000 + y * 80 + b),
                             pattern(b * 4 + static_cast<int>(p), y));
      }
    }
  }
  card.vga.outWord(0x3D4, 0x3E0C);
  card.vga.outWord(0x3D4, 0x800D);
  VideoFrame frame;
  card.vga.renderFrame(frame);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  ASSERT_EQ(frame.pixels.size(), 64'000u);
  EXPECT_FALSE(frame.textMode);
  EXPECT_TRUE(frame.textRows.empty());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(frame.pixels[y * 320 + x], pattern(x, y)) << x << "," << y;
    }
  }
}

TEST(VgaRenderTest, PlanarFrameWrapsAtTheEndOfThePlanes) {
  Card card;
  card.enterPlanarMode();
  card.fillPlanes(0xFFC0, {1, 2, 3, 4});  // row 0, byte 0
  card.fillPlanes(0x0003, {5, 6, 7, 8});  // row 0, byte 67 after the wrap
  // The start 0xFFC0 leaves 64 bytes before the end of the planes, so byte 64 of row 0 comes from
  // address 0 and byte 67 from address 3.
  card.vga.outWord(0x3D4, 0xFF0C);
  card.vga.outWord(0x3D4, 0xC00D);
  VideoFrame frame;
  card.vga.renderFrame(frame);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(frame.pixels[p], 1 + p);
    // Each byte position covers four pixels, one per plane, so byte 67 supplies pixels 268 to 271.
    EXPECT_EQ(frame.pixels[67 * 4 + p], 5 + p);
  }
}

TEST(VgaRenderTest, PaletteTurnsSixBitDacValuesIntoEightBitsThroughThePelMask) {
  struct Case {
    std::uint8_t pelMask;
    std::size_t index;
    Rgb expected;
  };
  // The six bits are widened so that 63 becomes 255: 42 gives 170, 21 gives 85 and 1 gives 4. With
  // mask 0x0F index 200 (0xC8) is looked up as 8, so the frame shows the default entry 8 and not
  // the colour set for 200.
  for (const Case c :
       {Case{0xFF, 1, {0, 0, 170}}, Case{0xFF, 7, {170, 170, 170}}, Case{0xFF, 200, {255, 85, 4}},
        Case{0xFF, 255, {0, 0, 0}}, Case{0x0F, 200, {85, 85, 85}}}) {
    Card card;
    card.vga.setMode(VideoMode::graphics320x200);
    card.setDac(200, {63, 21, 1});
    card.vga.out(0x3C6, c.pelMask);
    VideoFrame frame;
    card.vga.renderFrame(frame);
    EXPECT_EQ(frame.palette[c.index], c.expected) << "entry " << c.index;
  }
}

TEST(VgaRenderTest, FramesOfTheSameSizeReuseTheirStorage) {
  Card card;
  card.vga.setMode(VideoMode::graphics320x200);
  VideoFrame frame;
  card.vga.renderFrame(frame);
  // Remembers where the pixels are stored; the second render must write into the same buffer, or
  // the pointer would differ.
  const std::uint8_t* pixels = frame.pixels.data();
  card.vga.writeMemory(0, 1);
  card.vga.renderFrame(frame);
  EXPECT_EQ(frame.pixels.data(), pixels);
  EXPECT_EQ(frame.pixels[0], 1);
}

TEST(VgaRenderTest, TextFramesDrawEachCellsGlyphInItsColours) {
  struct Case {
    VideoMode mode;
    int width, height;
  };
  for (const Case c :
       {Case{VideoMode::text80x25, 640, 400}, Case{VideoMode::graphics640x480, 640, 480}}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
    Card card;
    card.vga.setMode(c.mode);
    card.vga.setCursor(10, 1);
    card.vga.writeText("H\x94", 1, 7);
    VideoFrame frame;
    card.vga.renderFrame(frame);
    ASSERT_EQ(frame.width, c.width);
    ASSERT_EQ(frame.height, c.height);
    // The frame holds one byte per pixel, a palette index and not a colour, in text modes too.
    ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(c.width * c.height));
    EXPECT_TRUE(frame.textMode);
    ASSERT_EQ(frame.textRows.size(), static_cast<std::size_t>(c.height / 16));
    // One leading blank, two characters and 77 blanks make up the 80 columns; the byte 0x94 comes
    // through unconverted.
    EXPECT_EQ(frame.textRows[10], " H\x94" + std::string(77, ' '));
    EXPECT_EQ(frame.textRows[0], std::string(80, ' '));

    struct Glyph {
      int row, column;
      std::uint8_t character, foreground, background;
    };
    for (const Glyph g :
         {Glyph{10, 1, 'H', 1, 7}, Glyph{10, 2, 0x94, 1, 7}, Glyph{0, 0, ' ', 7, 0}}) {
      const auto rows = glyphRows(g.character, 16);
      for (int gy = 0; gy < 16; ++gy) {
        for (int gx = 0; gx < 8; ++gx) {
          // Bit 7 of a glyph row is its leftmost pixel, so shifting by gx brings the bit for
          // column gx to the top.
          const bool set = (rows[gy] << gx) & 0x80;
          // A cell is 8 pixels wide and 16 high: the first pixel of the cell at row 10, column 1
          // has the index 160 * 640 + 8 = 102,408.
          ASSERT_EQ(frame.pixels[(g.row * 16 + gy) * c.width + g.column * 8 + gx],
                    set ? g.foreground : g.background)
              << "cell " << g.row << "," << g.column << " pixel " << gx << "," << gy;
        }
      }
    }
    EXPECT_EQ(frame.palette[1], (Rgb{0, 0, 170}));
    // Entry 6 has half the green of a plain dark yellow, and entry 16 is black, as the text
    // palette is checked on both sides of its sixteen colours.
    EXPECT_EQ(frame.palette[6], (Rgb{170, 85, 0}));
    EXPECT_EQ(frame.palette[7], (Rgb{170, 170, 170}));
    EXPECT_EQ(frame.palette[14], (Rgb{255, 255, 85}));
    EXPECT_EQ(frame.palette[16], (Rgb{0, 0, 0}));
  }
}

TEST(VgaRenderTest, SwitchingBackToGraphicsDropsTheTextRows) {
  Card card;
  VideoFrame frame;
  // The same frame object is used for both renders, so rows left over from the text mode would
  // show in the second.
  card.vga.renderFrame(frame);
  EXPECT_EQ(frame.textRows.size(), 25u);
  card.vga.setMode(VideoMode::graphics320x200);
  card.vga.renderFrame(frame);
  EXPECT_TRUE(frame.textRows.empty());
  EXPECT_EQ(frame.width, 320);
}

// --- What the front end watches --------------------------------------------------------------

TEST(VgaGenerationTest, RisesExactlyWhenTheScreenMayHaveChanged) {
  struct Case {
    const char* name;
    // Runs on a card already in planar mode with the default palette, the display start at 0 and
    // CRTC register 0x14 at 0. The cases that rewrite a value unchanged rely on this.
    std::function<void(Card&)> act;
    bool rises;
  };
  // Writes that can alter the picture must raise the counter, even at address 32,000, which is
  // outside the shown page. Reads, the map mask and values equal to the old ones must not.
  const Case cases[] = {
      {"memory write", [](Card& c) { c.vga.writeMemory(32'000, 1); }, true},
      {"DAC entry",
       [](Card& c) {
         c.setDac(5, {1, 2, 3});
       },
       true},
      {"DAC block",
       [](Card& c) {
         c.vga.setDacBlock(0, 1, std::array<std::uint8_t, 3>{1, 2, 3});
       },
       true},
      {"start address", [](Card& c) { c.vga.outWord(0x3D4, 0x3E0C); }, true},
      {"PEL mask", [](Card& c) { c.vga.out(0x3C6, 0x0F); }, true},
      {"mode set", [](Card& c) { c.vga.setMode(VideoMode::text80x25); }, true},
      {"memory read", [](Card& c) { c.vga.readMemory(0); }, false},
      {"status read", [](Card& c) { c.vga.in(0x3DA); }, false},
      {"map mask", [](Card& c) { c.setMapMask(0x01); }, false},
      {"DAC entry half written",
       [](Card& c) {
         // Two of the three components are sent and blue is missing, so the entry itself has not
         // changed yet.
         c.vga.out(0x3C8, 5);
         c.vga.out(0x3C9, 9);
         c.vga.out(0x3C9, 9);
       },
       false},
      {"DAC entry rewritten unchanged",
       [](Card& c) {
         c.setDac(1, {0, 0, 42});
       },
       false},
      {"start address unchanged", [](Card& c) { c.vga.outWord(0x3D4, 0x000C); }, false},
      {"other CRTC register", [](Card& c) { c.vga.outWord(0x3D4, 0x0014); }, false},
  };
  for (const Case& c : cases) {
    Card card;
    card.enterPlanarMode();
    // Taken after enterPlanarMode, since a mode set raises the counter.
    const std::uint64_t before = card.vga.generation();
    c.act(card);
    EXPECT_EQ(card.vga.generation() > before, c.rises) << c.name;
  }
  // A new card starts in a text mode, so it is used as it is; in the planar mode above writeText
  // would do nothing.
  Card text;
  const std::uint64_t before = text.vga.generation();
  text.vga.writeText("a", 7, 0);
  EXPECT_GT(text.vga.generation(), before);
}

// --- What the display shows -----------------------------------------------------------------

// The display's generation rises with a write into the 16,000 bytes of each plane from the
// display start on (wrapping at 64 KB), not with one elsewhere; generation() rises with both.
TEST(VgaDisplayGenerationTest, RisesWithWritesIntoTheShownWindowOnly) {
  struct Case {
    std::uint16_t start;
    std::uint16_t address;
    bool shown;
  };
  // The addresses lie on both sides of each border. From 60,000 the window wraps and ends before
  // 60,000 + 16,000 - 65,536 = 10,464, so 10,463 is shown and 10,464 is not.
  const Case cases[] = {
      {0, 0, true},
      {0, 15'999, true},
      {0, 16'000, false},
      {0, 32'000, false},
      {0, 65'535, false},
      {16'000, 15'999, false},
      {16'000, 16'000, true},
      {16'000, 31'999, true},
      {16'000, 32'000, false},
      {60'000, 59'999, false},
      {60'000, 60'000, true},
      {60'000, 65'535, true},
      {60'000, 0, true},
      {60'000, 10'463, true},
      {60'000, 10'464, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", write at " << c.address);
    Card card;
    card.enterPlanarMode();
    card.setRegister(0x3D4, 0x0C, static_cast<std::uint8_t>(c.start >> 8));
    card.setRegister(0x3D4, 0x0D, static_cast<std::uint8_t>(c.start & 0xFF));
    ASSERT_EQ(card.vga.displayStart(), c.start);
    // Both counters are noted after the display start is set, because that raises them too.
    const std::uint64_t any = card.vga.generation();
    const std::uint64_t shown = card.vga.displayGeneration();
    card.setMapMask(0x01);  // one plane is enough
    card.vga.writeMemory(c.address, 0x42);
    EXPECT_GT(card.vga.generation(), any);
    EXPECT_EQ(card.vga.displayGeneration() > shown, c.shown);
  }
}

TEST(VgaDisplayGenerationTest, RunsThatEndBeforeTheWindowOrStartAfterItAreNotShown) {
  struct Case {
    std::uint16_t address;
    // Wider than the address, because a run over the whole plane has 65,536 bytes, which 16 bits
    // cannot hold.
    std::size_t count;
    bool shown;
  };
  // The window: 16,000 to 31,999.
  const Case cases[] = {
      {15'990, 10, false}, {15'990, 11, true}, {31'999, 1, true},       {32'000, 100, false},
      {0, 65'536, true},   {20'000, 0, false}, {40'000, 25'536, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " bytes at " << c.address);
    Card card;
    card.enterPlanarMode();
    card.vga.outWord(0x3D4, 0x3E0C);
    card.vga.outWord(0x3D4, 0x800D);
    const std::uint64_t shown = card.vga.displayGeneration();
    // A run touches address to address + count - 1: ten bytes from 15,990 end at 15,999, just
    // before the window, and an eleventh reaches it. The run from 40,000 ends exactly at the end
    // of the plane and does not wrap, and an empty run inside the window changes nothing.
    card.vga.fillMemory(c.address, c.count, 0x42);
    EXPECT_EQ(card.vga.displayGeneration() > shown, c.shown);
  }
}

// Chained, address a is byte a / 4 of plane a % 4: the picture's window ends at address 64,000.
TEST(VgaDisplayGenerationTest, ChainedWritesCountByTheirPlaneByte) {
  Card card;
  card.vga.setMode(VideoMode::graphics320x200);
  std::uint64_t shown = card.vga.displayGeneration();
  // Address 64,000 is byte 16,000 of plane 0, the first one not shown, while 63,999 is byte 15,999
  // of plane 3, the last one shown.
  card.vga.writeMemory(64'000, 9);
  EXPECT_EQ(card.vga.displayGeneration(), shown);
  card.vga.writeMemory(63'999, 9);
  EXPECT_GT(card.vga.displayGeneration(), shown);
}

TEST(VgaDisplayGenerationTest, RegistersThatChangeThePictureRaiseIt) {
  struct Case {
    const char* name;
    std::function<void(Card&)> act;
    bool rises;
  };
  // A mode set counts even when the mode stays the same, while a start address or DAC entry counts
  // only when its value differs. A write mode or map mask changes later writes and not the
  // picture.
  const Case cases[] = {
      {"start address", [](Card& c) { c.vga.outWord(0x3D4, 0x3E0C); }, true},
      {"start address unchanged", [](Card& c) { c.vga.outWord(0x3D4, 0x000D); }, false},
      {"DAC entry",
       [](Card& c) {
         c.setDac(5, {1, 2, 3});
       },
       true},
      {"DAC entry rewritten unchanged",
       [](Card& c) {
         c.setDac(1, {0, 0, 42});
       },
       false},
      {"DAC block",
       [](Card& c) {
         c.vga.setDacBlock(0, 1, std::array<std::uint8_t, 3>{1, 2, 3});
       },
       true},
      {"PEL mask", [](Card& c) { c.vga.out(0x3C6, 0x0F); }, true},
      {"mode set", [](Card& c) { c.vga.setMode(VideoMode::graphics320x200); }, true},
      {"map mask", [](Card& c) { c.setMapMask(0x01); }, false},
      {"write mode", [](Card& c) { c.setGraphics(0x05, 0x41); }, false},
      {"other CRTC register", [](Card& c) { c.vga.outWord(0x3D4, 0x0014); }, false},
      {"memory read", [](Card& c) { c.vga.readMemory(0); }, false},
      {"status read", [](Card& c) { c.vga.in(0x3DA); }, false},
  };
  for (const Case& c : cases) {
    Card card;
    card.enterPlanarMode();
    const std::uint64_t before = card.vga.displayGeneration();
    c.act(card);
    EXPECT_EQ(card.vga.displayGeneration() > before, c.rises) << c.name;
  }
}

// A text mode shows its text layer: writes into video memory do not change the picture.
TEST(VgaDisplayGenerationTest, InATextModeTheTextRaisesItAndMemoryDoesNot) {
  // The 640x480 mode belongs here as well, because its picture is drawn from the text cells.
  for (const VideoMode mode : {VideoMode::text80x25, VideoMode::graphics640x480}) {
    Card card;
    card.vga.setMode(mode);
    std::uint64_t shown = card.vga.displayGeneration();
    card.vga.writeMemory(0, 0x41);
    card.vga.fillMemory(100, 1000, 0x41);
    EXPECT_EQ(card.vga.displayGeneration(), shown);
    card.vga.writeText("a", 7, 0);
    EXPECT_GT(card.vga.displayGeneration(), shown);
    // Noted again so that the clear has to raise the counter by itself, without help from the text
    // written before.
    shown = card.vga.displayGeneration();
    card.vga.clearText(7, 0);
    EXPECT_GT(card.vga.displayGeneration(), shown);
  }
}

}  // namespace
}  // namespace wtp1::platform

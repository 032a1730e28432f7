// The picture loader: colour conversion, pixel placement, the palette flag, and files it must
// refuse without changing anything.
#include "media/bmp_loader.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "media/fli_player.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/pc.hpp"
#include "support/pc_config.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::media {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Low byte first, the order BMP fields use. The vector must already hold at + 2 bytes, since
// operator[] neither grows it nor checks the index.
void put16(Bytes& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Low word first, so 65'078, which is 0xFE36, is stored as 36 FE 00 00.
void put32(Bytes& out, std::size_t at, std::uint32_t v) {
  put16(out, at, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// The header fields a writer sets; the defaults are the one accepted layout.
struct Header {
  std::array<std::uint8_t, 2> signature{'B', 'M'};
  // 1'078 bytes before the pixels plus 64'000 pixels.
  std::uint32_t fileSizeField = 65'078;
  // 14 bytes of file header, 40 of info header and 256 colours of four bytes: 14 + 40 + 1'024.
  std::uint32_t pixelOffset = 1'078;
  std::uint32_t infoSize = 40;
  // Width and height are signed because a negative height is how BMP marks a picture stored top
  // row first. The positive 200 means the bottom row comes first.
  std::int32_t width = 320;
  std::int32_t height = 200;
  std::uint16_t planes = 1;
  std::uint16_t bitsPerPixel = 8;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 64'000;
  std::uint32_t coloursUsed = 256;
};

// The picture's colours as the loader must give them: never equal to kBefore's colours.
constexpr std::uint8_t redOf(int entry) {
  return static_cast<std::uint8_t>(entry & 63);
}
// Red and green of an entry add up to 63, while kBefore's 50 and 10 add up to 60, so no entry can
// match kBefore whatever its blue is.
constexpr std::uint8_t greenOf(int entry) {
  return static_cast<std::uint8_t>(63 - (entry & 63));
}
// Red and green repeat after 64 entries, and blue tells the repeats apart: entries 5 and 69 share
// red 5 and green 58 but have blue 1 and 17.
constexpr std::uint8_t blueOf(int entry) {
  return static_cast<std::uint8_t>(entry >> 2);
}
constexpr platform::Rgb kBefore{50, 10, 30};

// Every pixel differs from its neighbours across, down and four to the side.
std::uint8_t filePixel(std::size_t index) {
  const std::size_t row = index / 320;
  const std::size_t column = index % 320;
  // One column on adds 5, or 22 where a group of four ends; one row on adds 3; four columns on
  // adds 37. None of these is a multiple of 256, so the cut to a byte cannot make such neighbours
  // equal, and a pixel put one place off shows.
  return static_cast<std::uint8_t>(column * 5 + row * 3 + column / 4 * 17 + 1);
}

// The result is kBmpFileBytes long whatever the header claims, with a full colour table and
// pixels. A case can therefore spoil one field and know that nothing else is the reason for a
// refusal.
Bytes bmpFile(const Header& h = {}) {
  // Zero fill also supplies the header fields that are not written below.
  Bytes out(kBmpFileBytes, 0);
  out[0] = h.signature[0];
  out[1] = h.signature[1];
  put32(out, 2, h.fileSizeField);
  put32(out, 10, h.pixelOffset);
  put32(out, 14, h.infoSize);
  put32(out, 18, static_cast<std::uint32_t>(h.width));
  put32(out, 22, static_cast<std::uint32_t>(h.height));
  put16(out, 26, h.planes);
  put16(out, 28, h.bitsPerPixel);
  put32(out, 30, h.compression);
  put32(out, 34, h.imageSize);
  // Horizontal and vertical resolution. Header has no member for them, so no case varies them.
  put32(out, 38, 2835);
  put32(out, 42, 2835);
  put32(out, 46, h.coloursUsed);
  for (int entry = 0; entry < 256; ++entry) {
    const std::size_t at = kBmpColourTableOffset + 4 * static_cast<std::size_t>(entry);
    const auto lowBits = static_cast<std::uint8_t>(entry & 3);  // dropped by the conversion
    // Six-bit colours go into the top of each byte, in the order blue, green, red. Entry 7 has
    // blue 1, stored as 1 << 2 | 3 = 7, and the loader has to get 1 back from it.
    out[at] = static_cast<std::uint8_t>(blueOf(entry) << 2 | lowBits);
    out[at + 1] = static_cast<std::uint8_t>(greenOf(entry) << 2 | lowBits);
    out[at + 2] = static_cast<std::uint8_t>(redOf(entry) << 2 | lowBits);
    // The fourth byte is not zero, so a load that took it for a colour would show.
    out[at + 3] = 0xA7;
  }
  for (std::size_t i = 0; i < kBmpPixelBytes; ++i) out[kBmpPixelOffset + i] = filePixel(i);
  return out;
}

// workBuffer() hands out only the middle of storage, so a write up to 32 bytes before or after the
// buffer lands in a guard and shows in the comparison.
constexpr std::uint8_t kGuardByte = 0xC3;
constexpr std::size_t kGuardBytes = 32;

// Everything a load may change.
struct Machine {
  // The planes one after the other: offset a of plane p is at p * kPlaneSize + a.
  std::vector<std::uint8_t> planes;
  std::array<platform::Rgb, 256> dac;
  display::Palette paletteCopy;
  std::vector<std::uint8_t> buffer;  // with the guards around it
};

// The loader on a stand-in PC whose C: is a throw-away folder, in the planar mode, with every
// byte of video memory, the DAC, paletteCopy and the buffer set to values no load produces.
class BmpLoaderTest : public ::testing::Test {
 protected:
  BmpLoaderTest() {
    display.SetPlanarMode();
    for (std::size_t plane = 0; plane < platform::Vga::kPlaneCount; ++plane) {
      // Sequencer register 2 is the map mask, and the high byte picks the one plane that takes the
      // writes: plane 2 sends 0x0402. The loop ends with only plane 3 enabled, so a load that
      // counted on finding all four enabled would fail.
      pc.vga.outWord(platform::Vga::kSequencerIndexPort,
                     static_cast<std::uint16_t>((1 << plane) << 8 | 0x02));
      for (std::size_t a = 0; a < platform::Vga::kPlaneSize; ++a) {
        // The four planes differ at the same offset: offset 10 holds 70, 71, 72 and 73.
        pc.vga.writeMemory(static_cast<std::uint16_t>(a), static_cast<std::uint8_t>(a * 7 + plane));
      }
    }
    std::vector<std::uint8_t> before;
    for (int i = 0; i < 256; ++i) before.insert(before.end(), kBefore.begin(), kBefore.end());
    pc.vga.setDacBlock(0, 256, before);
    // 0x77 is 119, beyond the 0 to 63 of a converted colour, so an entry the load missed cannot
    // pass for a loaded one.
    display.paletteCopy().fill(0x77);
    // The buffer itself starts with the guard value too, which lets a test see which of its bytes
    // a load left alone.
    storage.assign(kWorkBufferBytes + 2 * kGuardBytes, kGuardByte);
  }

  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // load opens it. Writing the same name again replaces the old contents.
  void write(const std::string& name, const Bytes& bytes) {
    std::ofstream(folder.root() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::span<std::uint8_t> workBuffer() {
    return std::span{storage}.subspan(kGuardBytes, kWorkBufferBytes);
  }
  // Tests judge a load by the state it leaves in the machine. The name goes through as given, so
  // callers add the closing NUL themselves.
  void load(std::int16_t flag, const std::string& name, std::int16_t pageOffset = 0) {
    LoadBmpPicture(pc, display, flag, pageOffset, name, workBuffer());
  }
  // Reads a plane directly. Screen pixel (x, y) of the page at 0 is in plane x & 3 at offset y *
  // 80 + x / 4.
  std::uint8_t memory(int plane, std::size_t offset) const {
    return pc.vga.plane(static_cast<std::size_t>(plane))[offset];
  }
  // Copies the state instead of referring to it, so a snapshot taken before a load stays as it
  // was.
  Machine machine() {
    Machine m;
    for (std::size_t p = 0; p < platform::Vga::kPlaneCount; ++p) {
      const auto plane = pc.vga.plane(p);
      m.planes.insert(m.planes.end(), plane.begin(), plane.end());
    }
    for (int i = 0; i < 256; ++i)
      m.dac[static_cast<std::size_t>(i)] = pc.vga.dacEntry(static_cast<std::uint8_t>(i));
    m.paletteCopy = display.paletteCopy();
    m.buffer = storage;
    return m;
  }
  // Compares with EXPECT_TRUE on == because EXPECT_EQ would print whole planes on a mismatch.
  void expectUnchanged(const Machine& before) {
    const Machine after = machine();
    EXPECT_TRUE(after.planes == before.planes) << "video memory changed";
    EXPECT_TRUE(after.dac == before.dac) << "DAC changed";
    EXPECT_TRUE(after.paletteCopy == before.paletteCopy) << "paletteCopy changed";
    EXPECT_TRUE(after.buffer == before.buffer) << "buffer changed";
  }

  // Reads folder, so it may be called only once folder has been built.
  platform::PcConfig config() const {
    return test::quietPcConfig(folder.root(), folder.root() / "save");
  }

  test::TempFolder folder{"wtp1-bmp"};
  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  // Members are built in the order they are declared. This initialiser calls config(), which needs
  // folder, and takes clock and audio; display then takes parts of pc. Keep that order when adding
  // or moving members.
  platform::Pc pc{clock, config(), audio};
  display::Display display{pc.vga, pc.timer()};
  std::vector<std::uint8_t> storage;
};

struct ColourCase {
  int entry;
  std::array<std::uint8_t, 4> blueGreenRedReserved;
  platform::Rgb expected;  // red, green, blue
};

// Puts five entries into a good file and reads each back from both paletteCopy and the DAC. {255,
// 128, 4, 0} is blue, green, red; dropping two bits gives 63, 32, 1, which turned round is {1, 32,
// 63}.
TEST_F(BmpLoaderTest, ColourTableBecomesSixBitRedGreenBlue) {
  const ColourCase cases[] = {
      {7, {255, 128, 4, 0}, {1, 32, 63}},
      {0, {0, 0, 0, 255}, {0, 0, 0}},           // the first entry; the fourth byte is dropped
      {255, {255, 255, 255, 0}, {63, 63, 63}},  // the last entry
      {128, {3, 7, 11, 9}, {2, 1, 0}},          // low bits are cut, not rounded
      {240, {0x10, 0x20, 0x30, 0}, {12, 8, 4}},
  };
  Bytes file = bmpFile();
  for (const ColourCase& c : cases) {
    const std::size_t at = kBmpColourTableOffset + 4 * static_cast<std::size_t>(c.entry);
    std::copy(c.blueGreenRedReserved.begin(), c.blueGreenRedReserved.end(), file.begin() + at);
  }
  write("COLOURS.BMP", file);
  // Flag 1 is needed here: with another value the DAC keeps its old colours below entry 240, and
  // the cases for 0, 7 and 128 would fail.
  load(1, std::string("COLOURS.BMP") + '\0');
  for (const ColourCase& c : cases) {
    const auto i = static_cast<std::size_t>(c.entry);
    const platform::Rgb copy{display.paletteCopy()[3 * i], display.paletteCopy()[3 * i + 1],
                             display.paletteCopy()[3 * i + 2]};
    EXPECT_EQ(copy, c.expected) << "paletteCopy entry " << c.entry;
    EXPECT_EQ(pc.vga.dacEntry(static_cast<std::uint8_t>(c.entry)), c.expected)
        << "DAC entry " << c.entry;
  }
}

struct PlacementCase {
  // Index in file order. Row index / 320 of the file is screen row 199 minus that: 63'999 is file
  // row 199, column 319, so screen row 0, plane 319 & 3 = 3, offset 319 / 4 = 79.
  std::size_t filePixel;
  int plane;
  std::size_t offset;
};

// The table fixes a few places by hand; the loop then checks the whole picture by formula. The
// table guards against a mistake in that formula which the loader might share.
TEST_F(BmpLoaderTest, FileRowsLandBottomUpInPlanes) {
  const PlacementCase cases[] = {
      {0, 0, 15'920},      // bottom-left corner
      {3, 3, 15'920},      //
      {4, 0, 15'921},      //
      {320, 0, 15'840},    // the file's second row is the screen's second row from the bottom
      {319, 3, 15'999},    // bottom-right corner
      {63'680, 0, 0},      // the file's last row is the top row
      {63'999, 3, 79},     // top-right corner
      {32'001, 1, 7'920},  // row 100 of the file, x = 1: screen row 99
  };
  write("PLACE.BMP", bmpFile());
  load(1, std::string("PLACE.BMP") + '\0');
  for (const PlacementCase& c : cases) {
    EXPECT_EQ(memory(c.plane, c.offset), filePixel(c.filePixel)) << "file pixel " << c.filePixel;
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto index = static_cast<std::size_t>((199 - y) * 320 + x);
      // ASSERT stops at the first wrong pixel, where EXPECT could report up to 64'000 of them.
      ASSERT_EQ(memory(x & 3, static_cast<std::size_t>(y * 80 + x / 4)), filePixel(index))
          << "screen pixel (" << x << ", " << y << ")";
    }
  }
}

TEST_F(BmpLoaderTest, WritesOnlyItsPageAndLeavesTheRawPixelsInTheBuffer) {
  struct Case {
    std::int16_t pageOffset;
    // A page takes 320 * 200 / 4 = 16'000 bytes in each plane, so the second case starts right
    // after the first.
    std::size_t first;  // the page written, in every plane
  };
  for (const Case c : {Case{0, 0}, Case{16'000, 16'000}}) {
    SCOPED_TRACE(c.pageOffset);
    // Taken anew on each pass, because by the second one page 0 holds the first picture and no
    // longer the fixture's pattern.
    const Machine before = machine();
    write("PAGE.BMP", bmpFile());
    load(1, std::string("PAGE.BMP") + '\0', c.pageOffset);
    const Machine after = machine();
    for (std::size_t p = 0; p < 4; ++p) {
      for (std::size_t a = 0; a < platform::Vga::kPlaneSize; ++a) {
        if (a >= c.first && a < c.first + 16'000) continue;
        const std::size_t i = p * platform::Vga::kPlaneSize + a;
        ASSERT_EQ(after.planes[i], before.planes[i]) << "plane " << p << " offset " << a;
      }
    }
    // The loop above would also accept a load that wrote nothing, so this checks that the
    // bottom-left pixel reached the page, at 199 * 80 = 15'920 from its start.
    EXPECT_EQ(memory(0, c.first + 15'920), filePixel(0));
    // The buffer keeps the pixels in file order, bottom row first and one byte a pixel, not split
    // into planes.
    for (std::size_t i = 0; i < kBmpPixelBytes; ++i) {
      ASSERT_EQ(workBuffer()[i], filePixel(i)) << "buffer byte " << i;
    }
    // Past the pixels the fixture's fill must still be there, so neither header nor colour table
    // may be left behind.
    for (std::size_t i = kBmpPixelBytes; i < kWorkBufferBytes; ++i) {
      ASSERT_EQ(workBuffer()[i], kGuardByte) << "buffer byte " << i << " past the pixels";
    }
  }
}

struct FlagCase {
  std::int16_t flag;
  int firstSet;  // DAC entries before this one keep their colours
};

// GoogleTest finds this by argument lookup and prints the flag on a failure instead of the raw
// bytes.
void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << "flag " << c.flag;
}

class BmpPaletteFlagTest : public BmpLoaderTest, public ::testing::WithParamInterface<FlagCase> {};

// paletteCopy must receive the full picture palette for each flag; only the DAC depends on it.
// With flag 0, entry 239 keeps kBefore while entry 240 becomes {48, 15, 60}.
TEST_P(BmpPaletteFlagTest, FlagOneSetsAllColoursAnyOtherOnlyTheInterfaceColours) {
  const FlagCase c = GetParam();
  write("FLAG.BMP", bmpFile());
  load(c.flag, std::string("FLAG.BMP") + '\0');
  for (int entry = 0; entry < 256; ++entry) {
    const auto i = static_cast<std::size_t>(entry);
    const platform::Rgb picture{redOf(entry), greenOf(entry), blueOf(entry)};
    EXPECT_EQ(pc.vga.dacEntry(static_cast<std::uint8_t>(entry)),
              entry < c.firstSet ? kBefore : picture)
        << "DAC entry " << entry;
    const platform::Rgb copy{display.paletteCopy()[3 * i], display.paletteCopy()[3 * i + 1],
                             display.paletteCopy()[3 * i + 2]};
    EXPECT_EQ(copy, picture) << "paletteCopy entry " << entry;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, BmpPaletteFlagTest,
    ::testing::Values(FlagCase{1, 0}, FlagCase{0, 240}, FlagCase{2, 240}, FlagCase{-1, 240},
                      FlagCase{257, 240}));  // the whole word, not its low byte

// The opening sequence: black-out, the picture with flag 0, then the fade-in up to its end.
TEST_F(BmpLoaderTest, FlagZeroPictureRisesFromBlackAndKeepsItsInterfaceColours) {
  write("FADE.BMP", bmpFile());
  // The black-out has to come before the load: with flag 0 the load leaves DAC entries 0 to 239
  // alone, so they stay black until the fade-in.
  display.ScreenTransition(0);
  load(0, std::string("FADE.BMP") + '\0');
  for (int entry = 0; entry < 240; ++entry) {
    ASSERT_EQ(pc.vga.dacEntry(static_cast<std::uint8_t>(entry)), (platform::Rgb{0, 0, 0}))
        << "entry " << entry << " shows before the fade-in";
  }
  std::int16_t state = 1;
  int steps = 0;
  // FadeInStep moves state on, and 3 ends the fade. The limit of 100 keeps a fade that never ends
  // from hanging the test.
  while (state < 3 && steps < 100) {
    display.FadeInStep(state);
    ++steps;
    // Checked after each step, not just at the end, so a fade that dimmed these entries for a
    // moment would fail.
    for (int entry = 240; entry < 256; ++entry) {
      ASSERT_EQ(pc.vga.dacEntry(static_cast<std::uint8_t>(entry)),
                (platform::Rgb{redOf(entry), greenOf(entry), blueOf(entry)}))
          << "interface entry " << entry << " at step " << steps;
    }
  }
  EXPECT_EQ(steps, 63);  // the largest component of colours 0..239 is 63
  for (int entry = 0; entry < 240; ++entry) {
    EXPECT_EQ(pc.vga.dacEntry(static_cast<std::uint8_t>(entry)),
              (platform::Rgb{redOf(entry), greenOf(entry), blueOf(entry)}))
        << "entry " << entry;
  }
}

TEST_F(BmpLoaderTest, NameEndsAtItsFirstNul) {
  write("NUL.BMP", bmpFile());
  // The length 17 counts 7 letters, the NUL and 9 more; without it the string would stop at the
  // NUL. OTHER.BMP is never written, so reading on past the NUL would find no such file.
  load(1, std::string("NUL.BMP\0OTHER.BMP", 17));
  EXPECT_EQ(memory(0, 15'920), filePixel(0));
  EXPECT_EQ(pc.vga.dacEntry(5), (platform::Rgb{redOf(5), greenOf(5), blueOf(5)}));
}

// Writers differ in the fields that do not change the layout; those files load.
struct VariantCase {
  std::string name;
  Header header;
  std::size_t trailingBytes = 0;
  friend void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }
};

class BmpVariantTest : public BmpLoaderTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(BmpVariantTest, Loads) {
  const VariantCase& c = GetParam();
  Bytes file = bmpFile(c.header);
  // Growing the file adds bytes behind the pixels and leaves the offsets before them unchanged.
  file.resize(file.size() + c.trailingBytes, 0xEE);
  write("VARIANT.BMP", file);
  load(1, std::string("VARIANT.BMP") + '\0');
  // The last pixel in the file, shown top right, proves the load ran to the end of the pixels.
  EXPECT_EQ(memory(3, 79), filePixel(63'999));
  EXPECT_EQ(pc.vga.dacEntry(200), (platform::Rgb{redOf(200), greenOf(200), blueOf(200)}));
}

// GoogleTest builds test names from these strings, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Variants, BmpVariantTest,
    ::testing::Values(VariantCase{"AllColoursCountedAsZero", Header{.coloursUsed = 0}},
                      VariantCase{"ImageSizeLeftZero", Header{.imageSize = 0}},
                      VariantCase{"FileSizeFieldWrong", Header{.fileSizeField = 12}},
                      VariantCase{"PaddingAfterThePixels", Header{}, 2}),
    [](const auto& p) { return p.param.name; });

// Files of another layout, or too short for this one: refused, nothing changed, nothing left
// open.
struct RefusedCase {
  std::string name;
  Header header;
  std::size_t size = kBmpFileBytes;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class BmpRefusedTest : public BmpLoaderTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(BmpRefusedTest, LeavesEverythingAsItWas) {
  const RefusedCase& c = GetParam();
  Bytes file = bmpFile(c.header);
  // Only ever cuts or keeps the length, as no case asks for more than kBmpFileBytes.
  file.resize(c.size);
  write("BAD.BMP", file);
  const Machine before = machine();
  // More loads than DOS has handles: a refused file must be closed again.
  for (int i = 0; i < 20; ++i) load(1, std::string("BAD.BMP") + '\0');
  expectUnchanged(before);
  // Loading a good file afterwards also shows that the refusals used up nothing a later load
  // needs.
  write("GOOD.BMP", bmpFile());
  load(1, std::string("GOOD.BMP") + '\0');
  EXPECT_EQ(memory(0, 15'920), filePixel(0)) << "a good file after the refused ones";
}

// The 600-byte file passes the 54 header bytes and ends inside the colour table, after 136 whole
// colours. The offset 1'082 lies just one colour entry beyond the accepted 1'078.
INSTANTIATE_TEST_SUITE_P(
    Refused, BmpRefusedTest,
    ::testing::Values(
        RefusedCase{"Empty", Header{}, 0}, RefusedCase{"HeaderOnly", Header{}, kBmpHeaderBytes},
        RefusedCase{"EndsInTheColourTable", Header{}, 600},
        RefusedCase{"EndsBeforeThePixels", Header{}, kBmpPixelOffset},
        RefusedCase{"LastPixelMissing", Header{}, kBmpFileBytes - 1},
        RefusedCase{"NoSignature", Header{.signature = {'M', 'B'}}},
        RefusedCase{"Narrower", Header{.width = 319}}, RefusedCase{"Wider", Header{.width = 640}},
        RefusedCase{"Lower", Header{.height = 199}}, RefusedCase{"Higher", Header{.height = 240}},
        RefusedCase{"TopDown", Header{.height = -200}},
        RefusedCase{"FourBits", Header{.bitsPerPixel = 4}},
        RefusedCase{"TwentyFourBits", Header{.bitsPerPixel = 24}},
        RefusedCase{"RunLengthCoded", Header{.compression = 1}},
        RefusedCase{"BitFields", Header{.compression = 3}},
        RefusedCase{"TwoPlanes", Header{.planes = 2}},
        RefusedCase{"CoreHeader", Header{.infoSize = 12}},
        RefusedCase{"VersionFiveHeader", Header{.infoSize = 124}},
        RefusedCase{"PixelsElsewhere", Header{.pixelOffset = 1'082}},
        RefusedCase{"ShorterColourTable", Header{.coloursUsed = 16}}),
    [](const auto& p) { return p.param.name; });

TEST_F(BmpLoaderTest, NothingToReadLeavesEverythingAsItWas) {
  write("THERE.BMP", bmpFile());
  // The name exists but is a folder, so finding the name is not enough to go on.
  fs::create_directory(folder.root() / "FOLDER.BMP");
  struct Case {
    std::string what;
    std::string name;
    std::size_t bufferBytes = kWorkBufferBytes;
  };
  const Case cases[] = {
      {"missing file", std::string("MISSING.BMP") + '\0'},
      {"empty name", ""},
      {"name of only a NUL", std::string(1, '\0')},
      {"a folder", std::string("FOLDER.BMP") + '\0'},
      {"a bad name", std::string("A*B?.BMP") + '\0'},
      {"a drive that is not there", std::string("Q:\\THERE.BMP") + '\0'},
      {"a buffer too small for the pixels", std::string("THERE.BMP") + '\0', 63'999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Machine before = machine();
    // Calls the loader directly because load() passes the full buffer. The last case gives 63'999
    // bytes, one fewer than the pixels need, with a file that is otherwise good.
    LoadBmpPicture(pc, display, 1, 0, c.name, workBuffer().first(c.bufferBytes));
    expectUnchanged(before);
  }
}

// Both calls state the full file size, so the one missing header byte alone decides the answer.
TEST(BmpLayoutTest, FewerHeaderBytesThanTheHeaderAreNeverAccepted) {
  const Bytes file = bmpFile();
  EXPECT_TRUE(IsAcceptedBmpLayout(std::span{file}.first(kBmpHeaderBytes), kBmpFileBytes));
  EXPECT_FALSE(IsAcceptedBmpLayout(std::span{file}.first(kBmpHeaderBytes - 1), kBmpFileBytes));
}

}  // namespace
}  // namespace wtp1::media

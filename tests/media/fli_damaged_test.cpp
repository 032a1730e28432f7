// Damaged files: each is refused without leaving a file open, without writing outside the work
// buffer or the work page, and without holding up the calls; the player then plays on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fli_test_support.hpp"
#include "media/standard_palette.hpp"

namespace wtp1::media {
namespace {

using namespace flitest;

// An FLI file header takes 128 bytes and a frame header 16, so the first chunk starts at 144.
// Within the frame, the size is at 128, the magic at 132 and the chunk count at 134.
constexpr std::size_t kFrameAt = 128;
constexpr std::size_t kChunkAt = kFrameAt + 16;

// Takes the file by value and returns the changed copy, so damageCases() can derive many cases
// from one good file.
Bytes patched16(Bytes b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  return b;
}
Bytes patched32(Bytes b, std::size_t at, std::uint32_t v) {
  b = patched16(std::move(b), at, static_cast<std::uint16_t>(v & 0xFFFF));
  return patched16(std::move(b), at + 2, static_cast<std::uint16_t>(v >> 16));
}
Bytes cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}
Bytes oneChunk(std::uint16_t type, const Bytes& data) {
  return fliFile({frame({chunk(type, data)})});
}
// Each line is a packet count, then for each packet a skip, a signed count and its data. {1, 0, 1,
// 8} is one packet that skips nothing and copies the single pixel 8; a negative count repeats one
// byte.
Bytes delta(std::uint16_t firstLine, std::uint16_t lineCount, const Bytes& lines) {
  Bytes out;
  put16(out, firstLine);
  put16(out, lineCount);
  return out + lines;
}

struct DamageCase {
  std::string name;
  Bytes file;
  // False where a valid part of the chunk may be drawn before the damage is reached.
  bool drawsNothing = true;
  // Colours set before the refusal, or a file that plays after all; else the standard palette.
  bool keepsThePalette = false;
  friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<DamageCase> damageCases() {
  // Fills the picture with 3, so anything drawn from it shows against the page's 0.
  const Bytes good = oneChunk(kByteRun, byteRunFill(3));
  const Bytes noChunks = fliFile({frame({})});
  // The only chunk runs to the end of the file, so one more than this size passes the frame by a
  // single byte.
  const auto goodChunkSize = static_cast<std::uint32_t>(good.size() - kChunkAt);
  return {
      {"EmptyFile", {}},
      {"HeaderCutInTheMagic", cut(good, 5)},
      {"HeaderCutInTheFrameCount", cut(good, 7)},
      {"FlcMagic", patched16(good, 4, 0xAF12)},
      {"FrameCountZero", patched16(good, 6, 0)},
      {"NoFrameAfterTheHeader", fliFile({}, 1)},
      {"FrameHeaderCut", cut(good, kFrameAt + 5)},
      {"FrameMagicWrong", patched16(good, kFrameAt + 4, 0xF1FB)},
      {"FrameSizeZero", patched32(good, kFrameAt, 0)},
      {"FrameSizeBelowItsHeader", patched32(noChunks, kFrameAt, 15)},
      {"FrameSizePastTheWorkBuffer", patched32(good, kFrameAt, kWorkBufferBytes + 9)},
      {"FrameSizeOf64KAndMore", patched32(noChunks, kFrameAt, 0x10010)},
      {"FrameCutShort", cut(good, good.size() - 1)},
      {"ChunkCountPastTheChunks", patched16(good, kFrameAt + 6, 2), false},
      {"ChunkSizeZero", patched32(good, kChunkAt, 0)},
      {"ChunkSizeBelowItsHeader", patched32(good, kChunkAt, 5)},
      {"ChunkSizePastTheFrame", patched32(good, kChunkAt, goodChunkSize + 1)},
      {"UnhandledChunkType", oneChunk(7, Bytes(20, 1))},
      {"FlcPaletteChunk", oneChunk(4, Bytes(20, 1))},
      {"ColourPacketsPastTheChunk", oneChunk(kColour, {2, 0, 0, 1, 1, 2, 3}), true, true},
      {"ColourEntriesPastTheChunk", oneChunk(kColour, {1, 0, 0, 0, 1, 2, 3, 4, 5, 6})},
      {"DeltaLineCountZero", oneChunk(kDelta, delta(0, 0, {}))},
      {"DeltaFirstLinePastThePicture", oneChunk(kDelta, delta(200, 1, {0}))},
      {"DeltaLinesPastThePicture", oneChunk(kDelta, delta(199, 2, {0, 0}))},
      {"DeltaFirstLineWrappingAround", oneChunk(kDelta, delta(65535, 2, {0, 0}))},
      {"DeltaCopyPastTheRow",
       oneChunk(kDelta, delta(0, 1, {2, 255, 1, 1, 60, 6, 1, 2, 3, 4, 5, 6})), false},
      {"DeltaFillPastTheRow", oneChunk(kDelta, delta(0, 1, {1, 200, 0x80, 9}))},
      {"DeltaSkipsPastTheRow", oneChunk(kDelta, delta(0, 1, {2, 255, 1, 1, 255, 1, 1})), false},
      {"DeltaLinesPastTheData", oneChunk(kDelta, delta(0, 5, {0, 0}))},
      {"DeltaDataRunningIntoTheNextChunk",
       fliFile({frame({chunk(kDelta, delta(0, 1, {1, 0, 3})), chunk(kBlack, {})})})},
      // The second run of 0 at column 256 is the empty run that carries a skip: the file plays.
      {"ByteRunFillPastTheRow", oneChunk(kByteRun, Bytes{2, 0, 1, 0, 1} + Bytes(199, 0)), false,
       true},
      {"ByteRunCopyPastTheRow",
       oneChunk(kByteRun, Bytes{3, 127, 1, 127, 1, 0x80} + Bytes(128, 2) + Bytes(199, 0)), false},
      {"ByteRunPastTheData", oneChunk(kByteRun, Bytes(10, 0))},
      {"CopyOneByteShort", oneChunk(kCopy, Bytes(63'999, 1))},
  };
}

class FliDamagedTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  PlayerRig rig;
};

TEST_P(FliDamagedTest, IsRefusedSafelyAndThePlayerPlaysOn) {
  const DamageCase& c = GetParam();
  const std::string path = rig.file("DAMAGED.FLI", c.file);
  // Must come before the first call, so that the check after the calls covers what they wrote.
  rig.markOutsideWorkPage();
  const display::Palette paletteBefore = rig.display.paletteCopy();
  // The first call starts the file and the next two go on with it, so a refusal must hold when the
  // player is called again.
  for (int call = 0; call < 3; ++call) {
    if (call == 0) {
      rig.start(path);
    } else {
      rig.play(path);
    }
    EXPECT_FALSE(rig.player.fileOpen()) << "call " << call;
    // Each call takes exactly one tick, damaged file or not: the clock stands at 3 * kPitPerTick
    // after the last.
    EXPECT_EQ(rig.clock.now(), (call + 1) * platform::kPitPerTick) << "call " << call;
  }
  EXPECT_TRUE(rig.guardsIntact());
  EXPECT_TRUE(rig.outsideWorkPageIntact());
  EXPECT_EQ(rig.display.paletteCopy(), c.keepsThePalette ? paletteBefore : standardVgaPalette());
  if (c.drawsNothing) {
    EXPECT_TRUE(rig.pageIsAll(0));
  }

  // The second, empty frame is still to be played after this call, which is why the file must be
  // open below.
  rig.start(rig.file("GOOD.FLI", fliFile({frame({chunk(kByteRun, byteRunFill(4))}), frame({})})));
  EXPECT_TRUE(rig.pageIsAll(4));
  EXPECT_TRUE(rig.player.fileOpen());
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Files, FliDamagedTest, ::testing::ValuesIn(damageCases()),
                         [](const auto& test) { return test.param.name; });

TEST(FliWorkBuffer, FrameAsLargeAsASmallWorkBufferPlaysAndOneByteMoreIsRefused) {
  // A delta of one pixel, padded so the frame fills the buffer exactly.
  const Bytes data = delta(0, 1, {1, 0, 1, 8});
  // A new rig for each pass, so the pixel drawn by the first cannot be mistaken for one drawn by
  // the second.
  for (const std::size_t extra : {0u, 1u}) {
    PlayerRig rig;
    const std::size_t bufferBytes = 100;
    // Data and padding make 86 bytes; with 6 of chunk header and 16 of frame header the frame is
    // 108. Its first 8 bytes do not count against the buffer, so 100 are filled exactly, and extra
    // = 1 asks for 101.
    const Bytes padded = data + Bytes(bufferBytes - 8 - 6 - data.size() + extra, 0);
    const std::string path = rig.file("FIT.FLI", fliFile({frame({chunk(kDelta, padded)})}));
    std::int16_t command = 1;
    rig.player.PlayFliFrame(command, path, rig.workBuffer().first(bufferBytes));
    EXPECT_EQ(rig.pixel(0, 0), extra == 0 ? 8 : 0) << extra;
    EXPECT_TRUE(rig.guardsIntact());
  }
}

}  // namespace
}  // namespace wtp1::media

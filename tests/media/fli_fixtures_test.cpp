// Real animations made by other programs, decoded completely, and an FLC that must be refused.
// The frame hashes come from an independent FLI decoder; the ring frame, which the player never
// reads, must turn the last picture back into the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fli_test_support.hpp"
#include "media/fli_decoder.hpp"

namespace wtp1::media {
namespace {

using namespace flitest;

// FNV-1a with 32-bit wraparound. Passing an earlier result as hash continues it, so hashing two
// pages in turn equals hashing them joined; the test uses this for the sum over all frames.
std::uint32_t fnv1a(std::span<const std::uint8_t> bytes, std::uint32_t hash = 0x811C9DC5u) {
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x01000193u;
  return hash;
}

// A file that cannot be opened gives an empty result rather than an error.
Bytes hostFile(const std::string& name) {
  std::ifstream in(fs::path{WTP1_FIXTURES_DIR} / "fli" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The frame after the counted ones: its chunk count and chunks.
struct RingFrame {
  std::uint16_t chunkCount = 0;
  Bytes chunks;
};

// Walks the frames by their own sizes, as no table of positions is used. The indexing is
// unchecked, so the file must hold frameCount + 1 complete frames.
RingFrame ringFrameOf(const Bytes& file, int frameCount) {
  const auto le32 = [&](std::size_t at) {
    // Each byte is widened before the shift, because a plain byte becomes a signed int, which <<
    // 24 could overflow.
    return std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 |
           std::uint32_t{file[at + 2]} << 16 | std::uint32_t{file[at + 3]} << 24;
  };
  // The first frame follows the 128-byte file header. A frame's size includes its own header, so
  // two frames of 100 and 50 bytes would put the ring frame at 278.
  std::size_t at = 128;
  for (int i = 0; i < frameCount; ++i) at += le32(at);
  const std::size_t size = le32(at);
  RingFrame ring;
  ring.chunkCount = static_cast<std::uint16_t>(file[at + 6] | file[at + 7] << 8);
  // Only the chunks are kept: the 16-byte frame header is left out, and size counts from the
  // frame's start.
  ring.chunks.assign(file.begin() + at + 16, file.begin() + at + size);
  return ring;
}

struct FixtureCase {
  std::string file;
  int frames;
  std::uint32_t firstFrame;  // FNV-1a of the 64,000 pixels, row by row
  std::uint32_t lastFrame;
  std::uint32_t allFrames;  // FNV-1a over every frame in order
  std::uint32_t palette;    // FNV-1a of the 768 six-bit components
  friend void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }
};

class FliFixtureTest : public ::testing::TestWithParam<FixtureCase> {
 protected:
  PlayerRig rig;
};

TEST_P(FliFixtureTest, EveryFrameMatchesAndTheAnimationLoops) {
  WTP1_SKIP_WITHOUT_FIXTURES();
  const FixtureCase& c = GetParam();
  const std::string path = animPathOf("D:\\" + c.file, 1);
  std::uint32_t all = 0x811C9DC5u;
  std::vector<std::uint8_t> page;
  for (int f = 0; f < c.frames; ++f) {
    if (f == 0) {
      rig.start(path);
    } else {
      rig.play(path);
    }
    page = rig.workPage();
    if (f == 0) {
      EXPECT_EQ(fnv1a(page), c.firstFrame);
    }
    // Chained over every frame, so a wrong picture in the middle is noticed even if later frames
    // paint over it.
    all = fnv1a(page, all);
    // The call that shows the last counted frame also closes the file.
    EXPECT_EQ(rig.player.fileOpen(), f + 1 < c.frames) << "frame " << f + 1;
  }
  EXPECT_EQ(fnv1a(page), c.lastFrame);
  EXPECT_EQ(all, c.allFrames);
  EXPECT_EQ(fnv1a(rig.display.paletteCopy()), c.palette);
  EXPECT_EQ(rig.draw.fgColour, chooseTextColour(rig.display.paletteCopy()));

  // The ring frame is decoded straight onto the rig's page, which still holds the last picture. It
  // has to come after the palette checks, since it writes to the same targets, and before the next
  // call to play, which paints frame 1 itself.
  const RingFrame ring = ringFrameOf(hostFile(c.file), c.frames);
  const FrameResult result = decodeFrameChunks(
      ring.chunks, ring.chunkCount, FliTargets{rig.vga(), rig.display.paletteCopy(), rig.draw});
  EXPECT_EQ(result, FrameResult::decoded);
  EXPECT_EQ(fnv1a(rig.workPage()), c.firstFrame) << "the ring frame leads back to the first";

  rig.play(path);
  EXPECT_EQ(fnv1a(rig.workPage()), c.firstFrame) << "the next pass starts with frame 1";
  EXPECT_TRUE(rig.player.fileOpen());
}

// GoogleTest allows only letters, digits and underscores in these names, so the extension is cut
// off: "ANN2.FLI" becomes "ANN2".
INSTANTIATE_TEST_SUITE_P(
    Animations, FliFixtureTest,
    ::testing::Values(FixtureCase{"ANN2.FLI", 19, 0xb2938b29, 0xf6e863f9, 0x10ddf8de, 0x16f3c1ca},
                      FixtureCase{"APACHE.FLI", 64, 0x7c4a69a2, 0x1b00e8db, 0x739e4ea0,
                                  0xc98987d0}),
    [](const auto& test) { return test.param.file.substr(0, test.param.file.find('.')); });

TEST(FliFixture, FlcIsRefused) {
  WTP1_SKIP_WITHOUT_FIXTURES();
  PlayerRig rig;
  // Black and white of the palette loaded at the mode set, read before the player runs, stand for
  // the whole DAC here.
  const std::array<platform::Rgb, 2> dacBefore = {rig.vga().dacEntry(0), rig.vga().dacEntry(15)};
  const std::string path = animPathOf("D:\\FLC320.FLI", 1);
  rig.start(path);
  rig.play(path);
  EXPECT_FALSE(rig.player.fileOpen());
  EXPECT_TRUE(rig.pageIsAll(0));
  EXPECT_EQ(rig.vga().dacEntry(0), dacBefore[0]);
  EXPECT_EQ(rig.vga().dacEntry(15), dacBefore[1]);
  EXPECT_EQ(rig.draw.fgColour, 11) << "light cyan, the standard palette's first bright colour";
  // The dot of "D:\\FLC320.FLI" is character 9 counted from 0, so the record, which begins 9
  // before it, starts with the drive letter.
  EXPECT_EQ(rig.player.nameRecord()[0], 'D') << "the name is taken before the open";
}

}  // namespace
}  // namespace wtp1::media

// The chunk decoders as the player runs them: a first frame paints a known picture, the second
// frame holds the chunks under test, and the whole work page is compared.
#include "media/fli_decoder.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fli_test_support.hpp"

namespace wtp1::media {
namespace {

using namespace flitest;

// Pixels of one row that differ from the first frame's picture after the second frame.
struct Change {
  int y;
  int x;
  // The test copies the run to offset y * 320 + x without a bounds check, so it has to end inside
  // the 64,000-pixel picture.
  Bytes pixels;
};

// All chunks go into the second frame together. The changes are applied in list order, so where
// two runs overlap the later one gives the expected pixels.
struct DecodeCase {
  std::string name;
  std::vector<Bytes> chunks;
  std::vector<Change> changes;
  // GoogleTest finds this friend by argument-dependent lookup, so a failure shows the case's name
  // instead of a dump of its bytes.
  friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

// Gives one full-width run for each of the 200 rows. It suits chunks that replace the page,
// because the runs leave no pixel of the first frame's picture in the expectation.
std::vector<Change> wholePicture(std::uint8_t (*pixelAt)(int, int)) {
  std::vector<Change> runs;
  for (int y = 0; y < 200; ++y) {
    Bytes row;
    for (int x = 0; x < 320; ++x) row.push_back(pixelAt(x, y));
    runs.push_back({y, 0, row});
  }
  return runs;
}

// Values wrap at 256: counting(256, 100) runs from 100 to 255 and goes on from 0 to 99.
Bytes counting(int count, int first = 0) {
  Bytes out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(first + i));
  return out;
}

// Delta data: first line, line count, then the lines' bytes.
Bytes delta(std::uint16_t firstLine, std::uint16_t lineCount, const Bytes& lines) {
  Bytes out;
  put16(out, firstLine);
  put16(out, lineCount);
  return out + lines;
}

// Byte-run data: the given first line, then lines with packet count 0 down to line 199.
Bytes byteRunFirstLine(const Bytes& firstLine) {
  return firstLine + Bytes(199, 0);
}

// The sum is cut to a byte, so x = 100, y = 0 gives 300 - 256 = 44.
std::uint8_t otherPattern(int x, int y) {
  return static_cast<std::uint8_t>(3 * x + y);
}
std::uint8_t black(int, int) {
  return 0;
}

// A delta line is a packet count, then packets of skip, signed size and data; a positive size
// copies, a negative one fills. In the first case {2, 3, 2, 10, 11, 4, 0xFD, 9} holds two packets:
// skip 3 and copy 10, 11 to x = 3 and 4, then skip 4 from x = 5 and fill three pixels (0xFD is -3)
// with 9 from x = 9.
std::vector<DecodeCase> decodeCases() {
  // 64 + 256 = 320, so this is the largest skip after which a size of 0 still fits in the row.
  const Bytes lineEnds = Bytes{1, 64, 0} + counting(256, 100);  // skip 64, copy 256
  std::vector<Change> byteRunEdges = {{0, 0, Bytes(320, 9)}, {199, 0, Bytes(320, 9)}};
  Bytes edgesOnly = Bytes{2, 0, 9, 64, 9} + Bytes(198, 0) + Bytes{2, 0, 9, 64, 9};
  // A size of 0 stands for 256 pixels and is carried out only if they fit in the row. After a skip
  // of 65 they would end at 321, so nothing is written and x stays at 65 for the next packet. The
  // byte-run case does the same after a fill of 65, and its unused fill value is still consumed.
  return {
      {"DeltaCopiesThenFillsWithinALine",
       {chunk(kDelta, delta(5, 1, {2, 3, 2, 10, 11, 4, 0xFD, 9}))},
       {{5, 3, {10, 11}}, {5, 9, {9, 9, 9}}}},
      {"DeltaLineWithoutPacketsStays",
       {chunk(kDelta, delta(10, 3, {0, 1, 0, 1, 42, 0}))},
       {{11, 0, {42}}}},
      {"DeltaSizeZeroCopies256",
       {chunk(kDelta, delta(199, 1, lineEnds))},
       {{199, 64, counting(256, 100)}}},
      {"DeltaSizeZeroThatCannotFitOnlySkips",
       {chunk(kDelta, delta(20, 2, {2, 255, 0, 10, 1, 33, 2, 65, 0, 0, 1, 44}))},
       {{20, 265, {33}}, {21, 65, {44}}}},
      {"DeltaSizeMinus128Fills128",
       {chunk(kDelta, delta(0, 1, {1, 192, 0x80, 3}))},
       {{0, 192, Bytes(128, 3)}}},
      {"DeltaSkipsAddUpAcrossPackets",
       {chunk(kDelta, delta(50, 1, {2, 255, 1, 7, 63, 1, 8}))},
       {{50, 255, {7}}, {50, 319, {8}}}},
      {"DeltaLaterChunkWinsOnTheSamePixels",
       {chunk(kDelta, delta(7, 1, {1, 0, 2, 1, 2})), chunk(kDelta, delta(7, 1, {1, 1, 1, 5}))},
       {{7, 0, {1, 5}}}},
      {"ByteRunFillsCopiesAndFills256",
       {chunk(kByteRun, byteRunFirstLine({3, 2, 4, 0xFD, 1, 2, 3, 0, 6}))},
       {{0, 0, {4, 4, 1, 2, 3}}, {0, 5, Bytes(256, 6)}}},
      {"ByteRunSizeZeroThatCannotFitWritesNothing",
       {chunk(kByteRun, byteRunFirstLine({3, 65, 1, 0, 2, 1, 3}))},
       {{0, 0, Bytes(65, 1)}, {0, 65, {3}}}},
      {"ByteRunLineWithPacketCountZeroStays", {chunk(kByteRun, edgesOnly)}, byteRunEdges},
      {"ByteRunCopyOf128",
       {chunk(kByteRun, byteRunFirstLine(Bytes{1, 0x80} + counting(128)))},
       {{0, 0, counting(128)}}},
      {"BlackClearsThePage", {chunk(kBlack, {})}, wholePicture(black)},
      {"ChunkTypeHighByteIsIgnored", {chunk(0x010D, {})}, wholePicture(black)},
      {"CopyReplacesThePage", {chunk(kCopy, copyData(otherPattern))}, wholePicture(otherPattern)},
      {"NextChunkStartsWhereTheSizeSays",
       {chunk(kDelta, delta(3, 1, {1, 0, 1, 77}) + Bytes{0xEE, 0xEE, 0xEE}),
        chunk(kDelta, delta(4, 1, {1, 0, 1, 78}))},
       {{3, 0, {77}}, {4, 0, {78}}}},
      {"BlackThenDelta",
       {chunk(kBlack, {}), chunk(kDelta, delta(0, 1, {1, 0, 1, 5}))},
       [] {
         auto runs = wholePicture(black);
         // This run comes last so that it overrides the black pixel at the top left, as the delta
         // chunk does after the black one.
         runs.push_back({0, 0, {5}});
         return runs;
       }()},
  };
}

class FliDecodeTest : public ::testing::TestWithParam<DecodeCase> {
 protected:
  // GoogleTest builds a new fixture object for each case, so no page, DAC or open file carries
  // over between cases.
  PlayerRig rig;
};

TEST_P(FliDecodeTest, SecondFrameChangesExactlyTheseRuns) {
  const DecodeCase& c = GetParam();
  const std::string path =
      rig.file("CASE.FLI", fliFile({frame({chunk(kCopy, copyData())}), frame(c.chunks)}));
  rig.start(path);
  // Without the known picture underneath, the comparison below would say nothing about the chunks
  // under test, so the case stops here.
  ASSERT_TRUE(rig.pageIs(pattern));
  // The marks are set after the first frame, so any that are damaged later were hit while the
  // second frame played.
  rig.markOutsideWorkPage();
  rig.play(path);

  // Starting from the first frame's picture means that pixels outside the listed runs are checked
  // too: they must have kept their old value.
  std::vector<std::uint8_t> expected = copyData();
  for (const Change& run : c.changes) {
    std::copy(run.pixels.begin(), run.pixels.end(), expected.begin() + run.y * 320 + run.x);
  }
  const std::vector<std::uint8_t> page = rig.workPage();
  // Five reports are enough to see a pattern; a wrong whole-page chunk could otherwise print
  // 64,000 failures.
  int wrong = 0;
  for (int i = 0; i < 64'000 && wrong < 5; ++i) {
    if (page[i] != expected[i]) {
      ++wrong;
      ADD_FAILURE() << "pixel (" << i % 320 << ", " << i / 320 << ") is " << int{page[i]}
                    << ", expected " << int{expected[i]};
    }
  }
  EXPECT_TRUE(rig.outsideWorkPageIntact());
  // The map mask has one bit for each of the four planes. It must end with all of them enabled,
  // whichever planes the decoder selected while writing.
  EXPECT_EQ(rig.vga().sequencer(platform::Vga::kMapMask), 0x0F);
  EXPECT_FALSE(rig.player.fileOpen()) << "both frames played";
}

INSTANTIATE_TEST_SUITE_P(Chunks, FliDecodeTest, ::testing::ValuesIn(decodeCases()),
                         [](const auto& test) { return test.param.name; });

// The colour chunk: packets into the DAC, the DAC back into the palette copy, and the text
// colour picked from it.
struct Entry {
  std::uint8_t index;
  platform::Rgb rgb;
};

struct ColourCase {
  std::string name;
  Bytes data;
  std::vector<Entry> entries;  // DAC entries afterwards
  int textColour;              // -1: not checked (the rest of the DAC keeps the BIOS colours)
  friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }
};

// Every component gets the value rest, then the listed entries overwrite their three bytes each.
// Entry 200, for example, starts at byte 600.
display::Palette paletteWith(std::uint8_t rest, std::vector<Entry> entries) {
  display::Palette p;
  p.fill(rest);
  for (const Entry& e : entries) std::copy(e.rgb.begin(), e.rgb.end(), p.begin() + 3 * e.index);
  return p;
}

// Colour data is a 16-bit packet count, then packets of skip, entry count and RGB triples. In the
// skip case the first packet sets entries 10 and 11, and the second skips 5 from 12 to reach 17.
std::vector<ColourCase> colourCases() {
  Bytes everyEntryAlone{0, 1};  // packet count 0x100: the low byte 0 means 256 packets
  for (int i = 0; i < 256; ++i) {
    // Red holds the low six bits of the index and green the high six, so each entry gets a
    // different colour within the DAC's 0 to 63 range. Entry 254 becomes 62, 63, 17.
    everyEntryAlone = everyEntryAlone + Bytes{0, 1, static_cast<std::uint8_t>(i & 63),
                                              static_cast<std::uint8_t>(i >> 2), 17};
  }
  // The text colour is the first entry whose components add up to 130 or more; if there is none,
  // it is the brightest, and the last of equals. So 50 + 50 + 30 at entry 3 beats the full white
  // at 4, while 43 + 43 + 43 = 129 at entry 0 lets the search go on to 250.
  return {
      {"AllBlackPicksTheLastEntry", fullPalette(paletteWith(0, {})), {{255, {0, 0, 0}}}, 255},
      {"NoneReaches130PicksTheBrightestLastOfEquals",
       fullPalette(paletteWith(10, {{10, {40, 40, 40}}, {200, {40, 40, 40}}, {7, {20, 20, 20}}})),
       {{200, {40, 40, 40}}},
       200},
      {"FirstReaching130Wins",
       fullPalette(paletteWith(10, {{5, {50, 50, 40}}, {9, {63, 63, 63}}})),
       {{5, {50, 50, 40}}},
       5},
      {"ExactlyOneHundredThirtyCounts",
       fullPalette(paletteWith(0, {{3, {50, 50, 30}}, {4, {63, 63, 63}}})),
       {},
       3},
      {"OneHundredTwentyNineDoesNotStopTheSearch",
       fullPalette(paletteWith(0, {{0, {43, 43, 43}}, {250, {44, 43, 43}}})),
       {},
       250},
      {"SkipsAndCountsAddUpAcrossPackets",
       {2, 0, 10, 2, 1, 2, 3, 4, 5, 6, 5, 1, 63, 0, 17},
       {{10, {1, 2, 3}}, {11, {4, 5, 6}}, {17, {63, 0, 17}}},
       -1},
      {"IndexWrapsPast255",
       Bytes{1, 0, 250, 10} + counting(30, 1),
       {{250, {1, 2, 3}}, {255, {16, 17, 18}}, {0, {19, 20, 21}}, {3, {28, 29, 30}}},
       -1},
      {"PacketCountLowByteZeroIs256Packets",
       everyEntryAlone,
       {{0, {0, 0, 17}}, {1, {1, 0, 17}}, {254, {62, 63, 17}}, {255, {63, 63, 17}}},
       -1},
      {"PacketCountHighByteIsIgnored",
       {1, 1, 0, 1, 30, 31, 32, 0, 1, 40, 41, 42},
       {{0, {30, 31, 32}}, {1, {0, 0, 42}}},  // entry 1 keeps the BIOS blue
       -1},
  };
}

class FliColourTest : public ::testing::TestWithParam<ColourCase> {
 protected:
  PlayerRig rig;
};

TEST_P(FliColourTest, SetsTheDacThePaletteCopyAndTheTextColour) {
  const ColourCase& c = GetParam();
  rig.start(rig.file("COLOUR.FLI", fliFile({frame({chunk(kColour, c.data)})})));
  for (const Entry& e : c.entries) EXPECT_EQ(rig.vga().dacEntry(e.index), e.rgb) << int{e.index};
  for (int i = 0; i < 256; ++i) {
    const platform::Rgb dac = rig.vga().dacEntry(static_cast<std::uint8_t>(i));
    // The copy is compared with the DAC over all 256 entries, so it must also hold the colours
    // that the chunk did not touch.
    const auto copy = std::span{rig.display.paletteCopy()}.subspan(3 * i, 3);
    ASSERT_TRUE(std::equal(dac.begin(), dac.end(), copy.begin())) << "entry " << i;
  }
  if (c.textColour >= 0) {
    EXPECT_EQ(rig.draw.fgColour, c.textColour);
  }
  EXPECT_EQ(rig.draw.bgColour, rig.draw.fgColour) << "text stays transparent";
  EXPECT_FALSE(rig.player.fileOpen());
}

INSTANTIATE_TEST_SUITE_P(Palettes, FliColourTest, ::testing::ValuesIn(colourCases()),
                         [](const auto& test) { return test.param.name; });

TEST(FliChunkOrder, ColourAndCopyDecodeInEitherOrder) {
  const Bytes colours = fullPalette(paletteWith(0, {{1, {63, 63, 63}}}));
  for (const bool colourFirst : {true, false}) {
    // A new rig for each order keeps the first round's picture and palette from passing the second
    // round's checks.
    PlayerRig rig;
    const Bytes colour = chunk(kColour, colours);
    const Bytes copy = chunk(kCopy, copyData());
    const std::vector<Bytes> chunks =
        colourFirst ? std::vector{colour, copy} : std::vector{copy, colour};
    rig.start(rig.file("ORDER.FLI", fliFile({frame(chunks)})));
    EXPECT_TRUE(rig.pageIs(pattern)) << colourFirst;
    // The extra parentheses are needed because the preprocessor would split the macro arguments at
    // the commas inside the braces.
    EXPECT_EQ(rig.vga().dacEntry(1), (platform::Rgb{63, 63, 63})) << colourFirst;
    EXPECT_EQ(rig.draw.fgColour, 1) << colourFirst;
  }
}

}  // namespace
}  // namespace wtp1::media

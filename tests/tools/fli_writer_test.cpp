/*
 * Checks the writer from the inside out: packets of one line, then the payloads of the delta and
 * colour chunks, then whole files, and last the stream that takes frames one at a time. Small
 * inputs are compared with bytes worked out by hand, random lines are decoded again by two small
 * readers, and whole files go through inspectFli, which reports chunk types, sizes and header
 * fields.
 */
#include "fli/fli_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fli/fli_examine.hpp"
#include "fli_test_support.hpp"

namespace wtp1::fli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::bandedFrame;
using test::filledFrame;
using test::noiseFrame;
using test::setPixel;

Bytes repeat(std::size_t n, std::uint8_t value) {
  return Bytes(n, value);
}

// The values wrap from 255 to 0, so counting(300) ends with 0 to 43, the same bytes as
// counting(44).
Bytes counting(std::size_t n, std::uint8_t from = 0) {
  Bytes out(n);
  std::iota(out.begin(), out.end(), from);
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The numbers come out in decimal with a space after each, so a mismatch shows two packet lists
// that can be read side by side.
std::string hex(const Bytes& bytes) {
  std::string text;
  for (const auto b : bytes) text += std::to_string(b) + " ";
  return text;
}

// Reference readers of single lines, written from the published packet rules, to check that
// what the writer emits means what it should.
Bytes readByteRunLine(const Bytes& data, std::size_t width) {
  Bytes line;
  // Byte 0 holds the packet count, so reading starts behind it. The at() calls throw when a packet
  // asks for more bytes than there are.
  std::size_t pos = 1;
  for (std::size_t p = 0; p < data.at(0); ++p) {
    // The size is a signed byte: 66 repeats the next byte 66 times, while 0xFD is -3 and copies
    // the next three bytes.
    const int n = static_cast<std::int8_t>(data.at(pos++));
    if (n > 0) {
      line.insert(line.end(), static_cast<std::size_t>(n), data.at(pos++));
    } else {
      for (int i = 0; i < -n; ++i) line.push_back(data.at(pos++));
    }
  }
  EXPECT_EQ(pos, data.size()) << "bytes left over";
  EXPECT_EQ(line.size(), width);
  return line;
}

// Starts from the previous line and overwrites it, so pixels that no packet touches keep their old
// colour. The sign works the other way round than in a byte run: a positive size copies that many
// bytes and a negative one repeats a single byte.
Bytes readDeltaLine(Bytes line, const Bytes& data) {
  std::size_t pos = 1;
  std::size_t x = 0;
  for (std::size_t p = 0; p < data.at(0); ++p) {
    x += data.at(pos++);
    const int n = static_cast<std::int8_t>(data.at(pos++));
    EXPECT_NE(n, 0) << "size 0 means 256 to the game and 0 to others";
    if (n > 0) {
      for (int i = 0; i < n; ++i) line.at(x++) = data.at(pos++);
    } else {
      for (int i = 0; i < -n; ++i) line.at(x++) = data.at(pos);
      ++pos;
    }
  }
  // The loop stops by packet count, so bytes behind the last counted packet show up only here.
  EXPECT_EQ(pos, data.size()) << "bytes left over";
  return line;
}

struct ByteRunCase {
  const char* name;
  Bytes line;
  Bytes expected;
};

TEST(FliByteRunTest, LinesEncodeToTheExpectedPackets) {
  // Three 9s inside the literal cost 1 + 1 + 6 = 8 bytes, no more than three packets would, while
  // four 9s cost 9 bytes in one literal and 8 when split. A run ends at 127 and a literal at 128,
  // the limits of the signed size: 320 equal pixels become 127 + 127 + 66, and 300 counted ones
  // 128 + 128 + 44, with the sizes 0x80, 0x80 and 0xD4.
  const ByteRunCase cases[] = {
      {"single pixel", {7}, {1, 0xFF, 7}},
      {"pair as a run", {5, 5}, {1, 2, 5}},
      {"three different", {1, 2, 3}, {1, 0xFD, 1, 2, 3}},
      {"short run stays in the literal", {1, 2, 9, 9, 9, 3}, {1, 0xFA, 1, 2, 9, 9, 9, 3}},
      {"run of 4 splits the literal", {1, 2, 9, 9, 9, 9, 3}, {3, 0xFE, 1, 2, 4, 9, 0xFF, 3}},
      {"pair before a literal", {4, 4, 1, 2}, {2, 2, 4, 0xFE, 1, 2}},
      {"full line of one colour", repeat(320, 6), {3, 127, 6, 127, 6, 66, 6}},
      {"literals split at 128", counting(300),
       Bytes{3, 0x80} + counting(128) + Bytes{0x80} + counting(128, 128) + Bytes{0xD4} +
           counting(44)},
  };
  for (const auto& c : cases) {
    Bytes out;
    appendByteRunLine(c.line, out);
    EXPECT_EQ(hex(out), hex(c.expected)) << c.name;
  }
}

struct DeltaCase {
  const char* name;
  Bytes previous;
  Bytes current;
  Bytes expected;
};

// Builds a case from a line of zeros and the few pixels that differ from it; each x must be below
// width.
DeltaCase withChanges(const char* name, std::size_t width,
                      std::initializer_list<std::pair<std::size_t, std::uint8_t>> changes,
                      Bytes expected) {
  DeltaCase c{name, repeat(width, 0), repeat(width, 0), std::move(expected)};
  for (const auto& [x, v] : changes) c.current[x] = v;
  return c;
}

TEST(FliLineDeltaTest, LinesEncodeToTheExpectedPackets) {
  // One packet across a gap of 2 costs 2 + 4 = 6 bytes, as do two packets of 3, but across a gap
  // of 3 it costs 7, so there the gap is skipped. A skip is one byte: to reach x = 300 the first
  // packet skips 255 and rewrites the unchanged pixel there, which leaves 44 to skip. Here copies
  // end at 127 and runs at 128, so 320 equal pixels take 128 + 128 + 64.
  const DeltaCase cases[] = {
      withChanges("unchanged", 10, {}, {0}),
      withChanges("one pixel", 10, {{5, 9}}, {1, 5, 1, 9}),
      withChanges("gap of 2 rewritten", 10, {{1, 7}, {4, 8}}, {1, 1, 4, 7, 0, 0, 8}),
      withChanges("gap of 3 skipped", 10, {{1, 7}, {5, 8}}, {2, 1, 1, 7, 3, 1, 8}),
      withChanges("run", 10, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}, {1, 2, 0xFB, 4}),
      withChanges("skip past 255 needs a filler packet", 320, {{300, 9}}, {2, 255, 1, 0, 44, 1, 9}),
      {"whole line", repeat(320, 0), repeat(320, 3), {3, 0, 0x80, 3, 0, 0x80, 3, 0, 0xC0, 3}},
      {"long run splits a literal",
       repeat(9, 0),
       {1, 2, 3, 3, 3, 3, 3, 3, 4},
       {3, 0, 2, 1, 2, 0, 0xFA, 3, 0, 1, 4}},
      {"literal of 127 then more", repeat(130, 0), counting(130, 1),
       Bytes{2, 0, 127} + counting(127, 1) + Bytes{0, 3, 128, 129, 130}},
  };
  for (const auto& c : cases) {
    Bytes out;
    appendDeltaLine(c.previous, c.current, out);
    EXPECT_EQ(hex(out), hex(c.expected)) << c.name;
  }
}

// Lines of runs and noise in random lengths: what is written reads back as the line.
TEST(FliLinePacketsTest, RandomLinesReadBackUnchanged) {
  std::mt19937 random(1234);
  // Stretches of up to 140 pixels go past what one packet holds. About a third of the pixels are
  // replaced by noise, which mixes short runs with literals.
  const auto randomLine = [&random](std::size_t width) {
    Bytes line;
    while (line.size() < width) {
      const std::size_t length = std::min<std::size_t>(width - line.size(), 1 + random() % 140);
      const auto value = static_cast<std::uint8_t>(random() % 4);
      for (std::size_t i = 0; i < length; ++i) {
        line.push_back(random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : value);
      }
    }
    return line;
  };
  for (int round = 0; round < 400; ++round) {
    const std::size_t width = round % 2 ? 320 : 1 + random() % 320;
    const Bytes previous = randomLine(width);
    Bytes current = previous;
    // Steps of 1 to 40 leave gaps both to rewrite and to skip, and the random start can lie past
    // 255, where a filler packet is needed.
    for (std::size_t x = random() % width; x < width; x += 1 + random() % 40) {
      current[x] = static_cast<std::uint8_t>(random());
    }
    Bytes run;
    appendByteRunLine(current, run);
    EXPECT_EQ(readByteRunLine(run, width), current) << "byte run, round " << round;
    // One byte for the packet count, the pixels themselves, and a size byte for every started 128
    // of them: 1 + 320 + 3 = 324 for a full line.
    EXPECT_LE(run.size(), 1 + width + (width + 127) / 128) << "never worse than plain literals";
    Bytes delta;
    appendDeltaLine(previous, current, delta);
    EXPECT_EQ(readDeltaLine(previous, delta), current) << "line delta, round " << round;
  }
}

TEST(FliLineDeltaTest, PictureDeltaCoversFirstToLastChangedLine) {
  const IndexedFrame before = filledFrame(0);
  IndexedFrame after = before;
  EXPECT_FALSE(lineDeltaPayload(before.pixels, after.pixels).has_value());
  setPixel(after, 5, 3, 9);
  setPixel(after, 0, 5, 8);
  const auto payload = lineDeltaPayload(before.pixels, after.pixels);
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(hex(*payload), hex({3, 0, 3, 0, 1, 5, 1, 9, 0, 1, 0, 1, 8}));
}

struct ColourCase {
  const char* name;
  std::vector<std::size_t> changed;  // entries that differ from the previous palette
  Bytes expected;
};

TEST(FliColourTest, OnlyChangedEntriesAreWritten) {
  const Palette before = test::greyPalette();
  // No grey entry has red 63 together with blue 1, so each entry set to this colour really differs
  // from the palette before.
  const auto rgbOf = [](std::size_t i) { return Bytes{63, static_cast<std::uint8_t>(i % 64), 1}; };
  // A payload is a 16-bit packet count, then for each packet a skip, a number of entries and their
  // colours. Skips count from the end of the last packet: after entries 5 and 6 the next is 7, so
  // entry 10 needs a skip of 3. Equal palettes give an empty payload, without even a count.
  const ColourCase cases[] = {
      {"unchanged", {}, {}},
      {"one entry", {5}, Bytes{1, 0, 5, 1} + rgbOf(5)},
      {"two packets",
       {5, 6, 10},
       Bytes{2, 0, 5, 2} + rgbOf(5) + rgbOf(6) + Bytes{3, 1} + rgbOf(10)},
      {"last entry", {255}, Bytes{1, 0, 255, 1} + rgbOf(255)},
      {"every other entry", {0, 2}, Bytes{2, 0, 0, 1} + rgbOf(0) + Bytes{1, 1} + rgbOf(2)},
  };
  for (const auto& c : cases) {
    Palette after = before;
    for (const auto i : c.changed) {
      const Bytes rgb = rgbOf(i);
      after[i] = {rgb[0], rgb[1], rgb[2]};
    }
    EXPECT_EQ(hex(colourPayload(&before, after)), hex(c.expected)) << c.name;
  }
}

TEST(FliColourTest, WithoutPreviousPaletteAllEntriesGoInOnePacket) {
  const Palette palette = test::greyPalette();
  Bytes expected{1, 0, 0, 0};  // one packet, skip 0, count 0 = 256
  for (const auto& rgb : palette) expected.insert(expected.end(), rgb.begin(), rgb.end());
  EXPECT_EQ(colourPayload(nullptr, palette), expected);
  Palette inverted = palette;
  // This changes all 256 entries, the black ones included, so the count byte of 0 must also come
  // out when there is a previous palette to compare with.
  for (auto& rgb : inverted) rgb = {static_cast<std::uint8_t>(63 - rgb[0]), 0, 0};
  const Bytes full = colourPayload(&palette, inverted);
  ASSERT_EQ(full.size(), 4u + 768u);
  EXPECT_EQ(full[2], 0);
  EXPECT_EQ(full[3], 0);
}

// Builders of small animations with the chunk types expected in every frame, ring frame last.
struct AnimationCase {
  const char* name;
  std::vector<IndexedFrame> frames;
  std::vector<std::vector<std::uint16_t>> expectedChunks;
};

std::vector<AnimationCase> animationCases() {
  using namespace chunk;
  const IndexedFrame banded = bandedFrame();
  IndexedFrame moved = banded;
  setPixel(moved, 10, 10, 1);
  setPixel(moved, 11, 10, 2);
  IndexedFrame recoloured = banded;
  recoloured.palette[200] = {63, 0, 0};
  // The ring frame undoes the last change, so it has no chunks where the last frame equals the
  // first. Coming back to the banded picture from noise or black takes a byte run rather than a
  // delta, as nearly every pixel changes.
  return {
      {"one black frame", {filledFrame(0)}, {{kColour, kBlack}, {}}},
      {"one picture", {banded}, {{kColour, kByteRun}, {}}},
      {"noise first", {noiseFrame(1)}, {{kColour, kCopy}, {}}},
      {"small change", {banded, moved}, {{kColour, kByteRun}, {kLineDelta}, {kLineDelta}}},
      {"palette only", {banded, recoloured}, {{kColour, kByteRun}, {kColour}, {kColour}}},
      {"unchanged frame", {banded, banded}, {{kColour, kByteRun}, {}, {}}},
      {"noise between",
       {banded, noiseFrame(2), banded},
       {{kColour, kByteRun}, {kCopy}, {kByteRun}, {}}},
      {"black between",
       {banded, filledFrame(0), banded},
       {{kColour, kByteRun}, {kBlack}, {kByteRun}, {}}},
      {"picture and palette change together",
       {banded,
        [&] {
          IndexedFrame f = moved;
          f.palette[3] = {1, 2, 3};
          return f;
        }()},
       {{kColour, kByteRun}, {kColour, kLineDelta}, {kColour, kLineDelta}}},
  };
}

TEST(FliEncodeTest, FramesUseTheExpectedChunksAndEndWithTheRingFrame) {
  for (const auto& c : animationCases()) {
    const Bytes file = encodeFli(c.frames);
    const FliInfo info = inspectFli(file);
    EXPECT_TRUE(info.accepted) << c.name << ": " << info.reason;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(info.warnings.empty()) << c.name << ": " << info.warnings.front();
    EXPECT_EQ(info.frameCount, c.frames.size()) << c.name;
    EXPECT_TRUE(info.ringFrame) << c.name;
    ASSERT_EQ(info.frames.size(), c.expectedChunks.size()) << c.name;
    for (std::size_t i = 0; i < info.frames.size(); ++i) {
      EXPECT_EQ(info.frames[i].chunkTypes, c.expectedChunks[i]) << c.name << ", frame " << i + 1;
    }
  }
}

TEST(FliEncodeTest, HeaderCarriesSizeCountPictureAndSpeed) {
  const std::vector frames{bandedFrame(), filledFrame(0), bandedFrame()};
  const Bytes file = encodeFli(frames, {.speed = 7});
  const FliInfo info = inspectFli(file);
  EXPECT_EQ(info.headerFileSize, file.size());
  EXPECT_EQ(info.magic, kFileMagic);
  // The file holds a fourth frame, the ring frame, which the header leaves out of its count.
  EXPECT_EQ(info.frameCount, 3);
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 200);
  EXPECT_EQ(info.depth, 8);
  EXPECT_EQ(info.flags, 0);
  EXPECT_EQ(info.speed, 7);
  EXPECT_EQ(inspectFli(encodeFli(frames)).speed, kDefaultSpeed);
}

// The ring frame must lead from the last frame back to the first: with a black last frame it
// redraws exactly the first frame's one lit pixel.
TEST(FliEncodeTest, RingFrameLeadsBackToTheFirstFrame) {
  IndexedFrame first = filledFrame(0);
  setPixel(first, 0, 0, 5);
  const std::vector frames{first, filledFrame(0)};
  const Bytes file = encodeFli(frames);
  const FliInfo info = inspectFli(file);
  ASSERT_EQ(info.frames.size(), 3u);
  const std::size_t ring = info.frames[2].offset;
  // The ring frame is the last in the file, so behind its 16-byte header there is just its one
  // chunk: 6 bytes of size and type and 8 of payload make the 14.
  const Bytes chunk(file.begin() + static_cast<std::ptrdiff_t>(ring + 16), file.end());
  // size 14, type 12, line 0, 1 line, 1 packet: skip 0, copy 1 byte 5, pad byte
  EXPECT_EQ(hex(chunk), hex({14, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 5}));
}

TEST(FliEncodeTest, FramesStayBelowTheLimitEvenForNoiseWithNewPalettes) {
  std::vector<IndexedFrame> frames;
  for (unsigned i = 0; i < 4; ++i) {
    IndexedFrame frame = noiseFrame(i);
    for (std::size_t c = 0; c < frame.palette.size(); ++c) {
      // Blue is the frame number, so every entry differs from the frame before, in the ring frame
      // too, and the palette chunk is full: 6 + 4 + 768 = 778 bytes. The copy of the noise takes 6
      // + 64000.
      frame.palette[c] = {static_cast<std::uint8_t>((c + i) % 64), 0, static_cast<std::uint8_t>(i)};
    }
    frames.push_back(frame);
  }
  const FliInfo info = inspectFli(encodeFli(frames));
  EXPECT_TRUE(info.accepted) << info.reason;
  EXPECT_LE(info.largestFrame, kMaxFrameBytes);
  EXPECT_EQ(info.largestFrame, 16u + 778u + 64006u);  // full palette plus a copy, nothing worse
}

TEST(FliEncodeTest, RefusesFramesItCannotWrite) {
  IndexedFrame tooSmall = filledFrame(0);
  tooSmall.pixels.resize(kPixelCount - 1);
  IndexedFrame tooBright = filledFrame(0);
  tooBright.palette[17] = {0, 64, 0};
  // No frames at all, a picture one pixel short, and a component of 64 where 63 is the highest.
  // The bad palette sits in the second frame, so checking only the first would not be enough.
  const std::vector<std::vector<IndexedFrame>> cases{{}, {tooSmall}, {filledFrame(0), tooBright}};
  for (const auto& frames : cases) {
    EXPECT_THROW(encodeFli(frames), std::invalid_argument) << frames.size() << " frames";
  }
  EXPECT_THROW(encodeFrame(&tooSmall, filledFrame(0)), std::invalid_argument);
}

// Held pictures are written once and repeated as empty frames: the file must be the one their
// copies give frame by frame, header included.
TEST(FliStreamTest, HeldFramesGiveTheFileOfTheirCopies) {
  IndexedFrame moved = bandedFrame();
  setPixel(moved, 10, 20, 7);
  IndexedFrame recoloured = moved;
  recoloured.palette[3] = {1, 2, 3};
  // These make 3 + 1 + 4 + 2 = 10 frames. Between the held pictures there changes first a pixel,
  // then a palette entry, then picture and palette together.
  const std::vector<std::pair<IndexedFrame, int>> held{
      {bandedFrame(), 3}, {moved, 1}, {recoloured, 4}, {filledFrame(0), 2}};
  std::vector<IndexedFrame> copies;
  for (const auto& [frame, times] : held) copies.insert(copies.end(), times, frame);

  Bytes streamed;
  FliStream stream(
      [&streamed](std::span<const std::uint8_t> bytes) {
        streamed.insert(streamed.end(), bytes.begin(), bytes.end());
      },
      {.speed = 7});
  for (const auto& [frame, times] : held) stream.add(frame, times);
  // The header is returned at the end because only then are the frame count and file size known.
  // Its room at the start of the output is already taken up, so the caller copies it over the
  // first kFileHeaderBytes bytes.
  const Bytes header = stream.finish();
  EXPECT_EQ(stream.frameCount(), copies.size());
  EXPECT_EQ(stream.byteCount(), streamed.size());
  ASSERT_EQ(header.size(), kFileHeaderBytes);
  std::ranges::copy(header, streamed.begin());

  // The header here comes from the stream itself, so comparing with byFrame proves only the
  // frames; the header is proved by the comparison with encodeFli.
  Bytes byFrame(header);
  const auto append = [&byFrame](const IndexedFrame* previous, const IndexedFrame& current) {
    const Bytes frame = encodeFrame(previous, current);
    byFrame.insert(byFrame.end(), frame.begin(), frame.end());
  };
  append(nullptr, copies.front());
  for (std::size_t i = 1; i < copies.size(); ++i) append(&copies[i - 1], copies[i]);
  append(&copies.back(), copies.front());
  EXPECT_EQ(streamed, byFrame);
  EXPECT_EQ(streamed, encodeFli(copies, {.speed = 7}));
  const FliInfo info = inspectFli(streamed);
  EXPECT_EQ(info.frameCount, copies.size());
  EXPECT_EQ(info.headerFileSize, streamed.size());
}

TEST(FliStreamTest, RefusesWhatTheHeaderCannotCount) {
  FliStream stream([](std::span<const std::uint8_t>) {});
  EXPECT_THROW(stream.finish(), std::invalid_argument) << "no frames";
  EXPECT_THROW(stream.add(filledFrame(0), 0), std::invalid_argument) << "a frame shown no times";
  // The two refusals before this leave the stream usable. 0xFFFF is the most a 16-bit count holds,
  // and the frame refused next must not alter the count.
  stream.add(filledFrame(0), 0xFFFF);
  EXPECT_THROW(stream.add(filledFrame(0)), std::invalid_argument) << "a 65,536th frame";
  EXPECT_EQ(stream.frameCount(), 0xFFFFu);
}

}  // namespace
}  // namespace wtp1::fli

/*
 * Checks what inspectFli says of good and damaged FLI files. The fixture encodes a small
 * animation, notes where each frame starts and confirms the chunk types the encoder chose, because
 * the tests then overwrite single bytes at offsets that hold just for that layout. Damage goes
 * into a copy of the file, and the verdict, the reason and the warnings are compared with what is
 * expected. Truncation, random bytes and random hits check that a refusal comes with a reason and
 * that the reader does not crash.
 */
#include "fli/fli_examine.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fli/fli_writer.hpp"
#include "fli_test_support.hpp"

namespace wtp1::fli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites in place, low byte first as FLI stores numbers; at() throws on an offset outside the
// file, so a wrong offset fails the test instead of writing beyond the buffer.
void put16(Bytes& file, std::size_t at, std::uint16_t value) {
  file.at(at) = static_cast<std::uint8_t>(value & 0xFF);
  file.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& file, std::size_t at, std::uint32_t value) {
  put16(file, at, static_cast<std::uint16_t>(value & 0xFFFF));
  put16(file, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Frame i (0-based) grown to `size` bytes by bytes after its chunks, which the player skips.
void growFrame(Bytes& file, std::size_t frameAt, std::uint32_t size) {
  // Takes three of the size field's four bytes, which is enough for frames below 16 MB.
  const std::uint32_t old = static_cast<std::uint32_t>(file.at(frameAt)) |
                            static_cast<std::uint32_t>(file.at(frameAt + 1)) << 8 |
                            static_cast<std::uint32_t>(file.at(frameAt + 2)) << 16;
  // The new size must not be below the old one, as the subtraction is unsigned. For the copy frame
  // it is 65,542 - 64,022 = 1,520 zeros. Frames behind it move, so their entries in frameAt no
  // longer fit this copy.
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(frameAt + old), size - old, 0);
  put32(file, frameAt, size);
  put32(file, 0, static_cast<std::uint32_t>(file.size()));
}

// Three frames: byte run first, then a line delta, then a copy; the ring frame is a byte run.
class FliInspectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using test::setPixel;
    IndexedFrame second = test::bandedFrame();
    setPixel(second, 3, 50, 7);
    const std::vector frames{test::bandedFrame(), second, test::noiseFrame(9)};
    file = encodeFli(frames);
    const FliInfo info = inspectFli(file);
    ASSERT_TRUE(info.accepted) << info.reason;
    ASSERT_EQ(info.frames.size(), 4u);
    for (const auto& frame : info.frames) frameAt.push_back(frame.offset);
    // The damage cases count bytes from the start of these chunks, so another choice by the
    // encoder must stop here and not confuse them.
    ASSERT_EQ(info.frames[1].chunkTypes, std::vector<std::uint16_t>{chunk::kLineDelta});
    ASSERT_EQ(info.frames[2].chunkTypes, std::vector<std::uint16_t>{chunk::kCopy});
  }

 public:
  // The first chunk of frame i (0-based).
  std::size_t chunkAt(std::size_t i) const { return frameAt[i] + 16; }

  Bytes file;
  // Offsets of the frame headers from the start of the file; index 3 is the ring frame.
  std::vector<std::size_t> frameAt;
};

// Any prefix of a good file: nothing crashes, and only prefixes that still hold every counted
// frame are accepted (the ring frame is not needed by the player).
TEST_F(FliInspectTest, EveryTruncationIsJudgedWithoutCrashing) {
  // The ring frame's start is the end of the third and last counted frame.
  const std::size_t countedEnd = frameAt[3];
  for (std::size_t length = 0; length < file.size(); ++length) {
    const FliInfo info = inspectFli(std::span(file).first(length));
    ASSERT_EQ(info.accepted, length >= countedEnd) << "length " << length << ": " << info.reason;
    EXPECT_EQ(info.reason.empty(), info.accepted) << "length " << length;
    EXPECT_LE(info.frames.size(), 4u);
  }
}

struct Damage {
  const char* name;
  std::function<void(Bytes&, const FliInspectTest&)> apply;
  bool accepted;
  const char* reasonOrWarning;  // a part of the reason, or of a warning when accepted
};

TEST_F(FliInspectTest, DamagedFilesGetTheRightVerdict) {
  const Damage damages[] = {
      {"header magic", [](Bytes& f, auto&) { put16(f, 4, 0xAF12); }, false, "0xAF12, not 0xAF11"},
      {"no frames counted", [](Bytes& f, auto&) { put16(f, 6, 0); }, false, "counts no frames"},
      {"more frames counted than present", [](Bytes& f, auto&) { put16(f, 6, 9); }, false,
       "the file holds 4"},
      {"frame magic", [](Bytes& f, auto& t) { put16(f, t.frameAt[1] + 4, 0x1234); }, false,
       "frame 2 has magic 0x1234"},
      {"other frame magic is fine", [](Bytes& f, auto& t) { put16(f, t.frameAt[1] + 4, 0xF100); },
       true, ""},
      {"frame smaller than its header", [](Bytes& f, auto& t) { put32(f, t.frameAt[1], 15); },
       false, "less than its own header"},
      {"frame larger than the file", [](Bytes& f, auto& t) { put32(f, t.frameAt[1], 0xFFFFFFFF); },
       false, "are left in the file"},
      {"chunk type unknown", [](Bytes& f, auto& t) { put16(f, t.chunkAt(1) + 4, 7); }, false,
       "frame 2, chunk 1 of 1 (type 7): its type 7 is not one"},
      {"chunk type high byte", [](Bytes& f, auto& t) { put16(f, t.chunkAt(1) + 4, 0x010C); }, true,
       "low byte"},
      {"chunk smaller than its header", [](Bytes& f, auto& t) { put32(f, t.chunkAt(1), 5); }, false,
       "do not fit"},
      {"chunk larger than the frame", [](Bytes& f, auto& t) { put32(f, t.chunkAt(1), 60000); },
       false, "do not fit"},
      {"more chunks counted than present", [](Bytes& f, auto& t) { put16(f, t.frameAt[1] + 6, 2); },
       false, "chunk 2 of 2 lies past the end"},
      {"delta of no lines", [](Bytes& f, auto& t) { put16(f, t.chunkAt(1) + 8, 0); }, false,
       "changes no lines"},
      {"delta below the picture", [](Bytes& f, auto& t) { put16(f, t.chunkAt(1) + 6, 200); }, false,
       "reach below the picture"},
      {"delta past the right edge",
       [](Bytes& f, auto& t) {
         // A skip of 250 and 128 repeated pixels end at 378, past the width of 320.
         f.at(t.chunkAt(1) + 11) = 250;   // skip
         f.at(t.chunkAt(1) + 12) = 0x80;  // 128 repeats
       },
       false, "line 50 writes past the right edge"},
      {"delta data cut short", [](Bytes& f, auto& t) { put32(f, t.chunkAt(1), 12); }, false,
       "ends inside a packet"},
      {"byte run past the right edge",
       [](Bytes& f, auto& t) { f.at(t.chunkAt(0) + 778 + 7) = 0; },  // 256 repeats, not 127
       false, "line 0 writes past the right edge"},
      {"byte run line count 0", [](Bytes& f, auto& t) { f.at(t.chunkAt(0) + 778 + 6) = 0; }, false,
       "line 1 writes past"},  // the line's packets are then read as the next line
      {"copy too short", [](Bytes& f, auto& t) { put32(f, t.chunkAt(2), 1000); }, false,
       "fewer than 64,000"},
      {"colour chunk cut short", [](Bytes& f, auto& t) { put32(f, t.chunkAt(0), 100); }, false,
       "frame 1, chunk 1 of 2 (type 11): its data ends inside a packet"},
      {"ring frame broken", [](Bytes& f, auto& t) { put16(f, t.frameAt[3] + 4, 0); }, true,
       "frame 4 has magic 0x0000"},
      // The player reads a frame's first 8 bytes apart, the rest into its 65,534-byte buffer.
      {"frame as large as the player reads",
       [](Bytes& f, auto& t) { growFrame(f, t.frameAt[2], 65'542); }, true, ""},
      {"frame larger than the player reads",
       [](Bytes& f, auto& t) { growFrame(f, t.frameAt[2], 65'543); }, false,
       "frame 3 is 65543 bytes; the player takes at most 65,542"},
      {"header file size wrong", [](Bytes& f, auto&) { put32(f, 0, 5); }, true,
       "the header gives the file size as 5"},
      {"odd picture size", [](Bytes& f, auto&) { put16(f, 8, 640); }, true, "640x200x8"},
  };
  for (const auto& damage : damages) {
    Bytes damaged = file;
    damage.apply(damaged, *this);
    const FliInfo info = inspectFli(damaged);
    EXPECT_EQ(info.accepted, damage.accepted) << damage.name << ": " << info.reason;
    // Joining reason and warnings lets one expected text serve both verdicts; an empty one is
    // found in every string, so such a case checks the verdict alone.
    std::string said = info.reason;
    for (const auto& warning : info.warnings) said += " | " + warning;
    EXPECT_NE(said.find(damage.reasonOrWarning), std::string::npos)
        << damage.name << ": got \"" << said << "\"";
  }
}

TEST_F(FliInspectTest, CountsFramesAndChunksOfAGoodFile) {
  const FliInfo info = inspectFli(file);
  EXPECT_EQ(info.frameCount, 3);
  EXPECT_TRUE(info.ringFrame);
  EXPECT_TRUE(info.warnings.empty());
  const std::map<std::uint16_t, std::size_t> expected{
      {chunk::kColour, 1}, {chunk::kLineDelta, 1}, {chunk::kByteRun, 2}, {chunk::kCopy, 1}};
  EXPECT_EQ(info.chunkCounts, expected);
  // The copy frame is the largest: 16 bytes of frame header, 6 of chunk header and 64,000 pixels.
  EXPECT_EQ(info.largestFrame, 16u + 64006u);
}

TEST(FliInspectOddInputTest, ShortOrRandomBytesAreRefused) {
  std::mt19937 random(77);
  // The sizes lie around the 128-byte file header and the 16-byte frame header after it (128 + 16
  // = 144).
  for (const std::size_t size : {0u, 1u, 5u, 127u, 128u, 129u, 144u, 4000u}) {
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    if (size >= 8) put16(bytes, 4, kFileMagic);  // get past the header check
    const FliInfo info = inspectFli(bytes);
    EXPECT_FALSE(info.accepted) << size << " bytes";
    EXPECT_FALSE(info.reason.empty()) << size << " bytes";
  }
  Bytes headerOnly(128, 0);
  put16(headerOnly, 4, kFileMagic);
  put16(headerOnly, 6, 1);
  EXPECT_NE(inspectFli(headerOnly).reason.find("holds 0"), std::string::npos);
}

// Random damage at random places in a good file must never crash the reader.
TEST_F(FliInspectTest, RandomDamageNeverCrashes) {
  std::mt19937 random(4321);
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = file;
    for (int hits = 0; hits < 4; ++hits) {
      const std::size_t frame = frameAt[random() % 3];
      const std::size_t at = frame + random() % 64;  // frame and chunk headers, first packets
      damaged.at(at) = static_cast<std::uint8_t>(random());
    }
    const FliInfo info = inspectFli(damaged);
    // What four random hits do to the verdict is not predicted; the check is that a reason is
    // given exactly when the file is refused.
    EXPECT_EQ(info.accepted, info.reason.empty());
  }
}

}  // namespace
}  // namespace wtp1::fli

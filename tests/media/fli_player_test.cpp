// The player's calls: looping over the frames, the command byte, the tick hook, the tick wait,
// the name record and what it does after a file fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fli_test_support.hpp"
#include "media/fli_decoder.hpp"

namespace wtp1::media {
namespace {

using namespace flitest;
using platform::kPitPerTick;

// With byteRunFill giving 5 bytes for each of 200 lines, the frame is 16 + 6 + 1000 = 1022 bytes
// long. The magic can be changed so a test can give a frame another type word.
Bytes fillFrame(std::uint8_t colour, std::uint16_t magic = kFrameMagic) {
  return frame({chunk(kByteRun, byteRunFill(colour))}, magic);
}

// Each frame paints the whole picture in its colour, so the page tells which frame was shown.
struct LoopCase {
  std::string name;
  std::vector<Bytes> frames;
  // Goes into the header as it stands and may differ from frames.size(): the cases use counts
  // below and above the frames really held.
  int frameCount;
  // Its length also sets how many calls the test makes, so open needs at least as many entries.
  std::vector<int> colours;  // the picture after each call
  std::vector<bool> open;    // whether the file is open after each call
  friend void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }
};

// Colour 99 marks a frame beyond the header's count, so seeing it would mean the player read too
// far. In the case with count 5 and two frames, the third call finds no frame: picture 2 stays,
// the file closes, and the fourth call shows frame 1 again.
std::vector<LoopCase> loopCases() {
  // Type 7 is none of the chunk types the support header names. It follows a full paint in colour
  // 2, which is why that case expects picture 2 and a closed file from the same call.
  const Bytes unhandled = chunk(7, Bytes(10, 0));
  return {
      {"RingFrameIsNeverDecoded",
       {fillFrame(1), fillFrame(2, 0xF100), fillFrame(3), fillFrame(99)},
       3,
       {1, 2, 3, 1, 2, 3, 1},
       {true, true, false, true, true, false, true}},
      {"FrameWithoutChunksCountsAsAFrame",
       {fillFrame(1), frame({}), fillFrame(3), fillFrame(99)},
       3,
       {1, 1, 3, 1, 1, 3},
       {true, true, false, true, true, false}},
      {"FrameCountBelowTheFramesHeld",
       {fillFrame(1), fillFrame(2), fillFrame(3)},
       2,
       {1, 2, 1, 2},
       {true, false, true, false}},
      {"FileEndingBeforeTheCountStartsOver",
       {fillFrame(1), fillFrame(2)},
       5,
       {1, 2, 2, 1, 2, 2, 1},
       {true, true, false, true, true, false, true}},
      {"UnhandledChunkKeepsWhatCameBeforeAndStartsOver",
       {fillFrame(1), frame({chunk(kByteRun, byteRunFill(2)), unhandled}), fillFrame(3)},
       3,
       {1, 2, 1, 2, 1},
       {true, false, true, false, true}},
  };
}

class FliLoopTest : public ::testing::TestWithParam<LoopCase> {
 protected:
  PlayerRig rig;
};

// Only the first call sends the start command. The later ones send 0, so after the file has closed
// the player must reopen it by itself and show frame 1.
TEST_P(FliLoopTest, PicturesFollowTheFramesAndLoop) {
  const LoopCase& c = GetParam();
  const std::string path = rig.file("LOOP.FLI", fliFile(c.frames, c.frameCount));
  for (std::size_t call = 0; call < c.colours.size(); ++call) {
    if (call == 0) {
      rig.start(path);
    } else {
      rig.play(path);
    }
    EXPECT_TRUE(rig.pageIsAll(static_cast<std::uint8_t>(c.colours[call]))) << "call " << call;
    // The file is closed by the call that shows the last counted frame, not by the one after it:
    // with a count of 3, the third entry is already false.
    EXPECT_EQ(rig.player.fileOpen(), c.open[call]) << "call " << call;
  }
}

// The case names become part of the test names, so they must be unique and use only letters and
// digits, as googletest expects.
INSTANTIATE_TEST_SUITE_P(Files, FliLoopTest, ::testing::ValuesIn(loopCases()),
                         [](const auto& test) { return test.param.name; });

// What one call does with the command byte.
struct CommandCase {
  std::string name;
  std::int16_t command;
  // What the caller's variable holds afterwards. A low byte of 1 or 255 clears the whole word, so
  // 0x0101 becomes 0, while other values stay, high byte included: 0x0150 remains 0x0150.
  std::int16_t commandAfter;
  std::uint8_t playMode;
  bool starts;
  bool resetsGame;
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

class FliCommandTest : public ::testing::TestWithParam<CommandCase> {
 protected:
  PlayerRig rig;
};

TEST_P(FliCommandTest, CommandByteReachesThePlayState) {
  const CommandCase& c = GetParam();
  const std::string path = rig.file("CMD.FLI", fliFile({fillFrame(1), fillFrame(2)}));
  engine::PlayState& s = rig.playState;
  // The fields get values that differ from both 0 and 255, so a field that was reset can be told
  // from one that was left alone.
  s.selectedSlot = 3;
  s.targetSlot = 4;
  s.previousSlot = 5;
  s.endFlag = 1;
  s.gridOriginX = 4;
  s.clockMinutes = 12;
  s.clockSeconds = 34;
  s.cursorFrame = 2;
  s.lastTickGroup = 7;
  rig.menu.menuPage = 2;

  std::int16_t command = c.command;
  // The engine gets just a copy of the low byte, so any change to command comes from PlayFliFrame,
  // which takes it by reference.
  rig.playAsTheGame(command, path);

  EXPECT_EQ(command, c.commandAfter);
  EXPECT_EQ(s.playMode, c.playMode);
  EXPECT_EQ(rig.player.hookInstalled(), c.starts);
  EXPECT_EQ(rig.menu.menuPage, c.starts ? 0 : 2);
  // Both outcomes are spelled out in full, because a reset that reached only some of the fields
  // must fail as well. Negating one of them would let it pass.
  const bool reset = s.clockMinutes == 0 && s.clockSeconds == 0 && s.gridOriginX == 0 &&
                     s.selectedSlot == 255 && s.targetSlot == 255 && s.previousSlot == 255 &&
                     s.endFlag == 255;
  const bool untouched = s.clockMinutes == 12 && s.clockSeconds == 34 && s.gridOriginX == 4 &&
                         s.selectedSlot == 3 && s.targetSlot == 4 && s.previousSlot == 5 &&
                         s.endFlag == 1;
  EXPECT_TRUE(c.resetsGame ? reset : untouched);
  // These two survive the new-game command too, so they stand outside the reset check.
  EXPECT_EQ(s.cursorFrame, 2);
  EXPECT_EQ(s.lastTickGroup, 7);
  EXPECT_TRUE(rig.pageIsAll(1)) << "every command still plays a frame";
}

// The rows with a high byte show that the low one decides: -1 is 0xFFFF and 0x01FF ends in 0xFF,
// so both act as 255, and 0x0150 gives play mode 0x50.
INSTANTIATE_TEST_SUITE_P(
    Commands, FliCommandTest,
    ::testing::Values(CommandCase{"Start", 1, 0, 1, true, false},
                      CommandCase{"StartInTheLowByte", 0x0101, 0, 1, true, false},
                      CommandCase{"NewGame", 255, 0, 255, false, true},
                      CommandCase{"NewGameAsMinusOne", -1, 0, 255, false, true},
                      CommandCase{"NewGameInTheLowByte", 0x01FF, 0, 255, false, true},
                      CommandCase{"Normal", 0, 0, 0, false, false},
                      CommandCase{"NumberHelp", 72, 72, 0x48, false, false},
                      CommandCase{"PauseWithAHighByte", 0x0150, 0x0150, 0x50, false, false}),
    [](const auto& test) { return test.param.name; });

class FliPlayerTest : public ::testing::Test {
 protected:
  // Frame n is painted in colour n, so pageIsAll(3) means that the third frame was shown last.
  std::string fourFrames() {
    return rig.file("FOUR.FLI", fliFile({fillFrame(1), fillFrame(2), fillFrame(3), fillFrame(4)}));
  }
  // A vector that was there before the player: counts the ticks it gets.
  void installCountingVector() {
    // Call this before the player starts: the player puts back the vector it found when it
    // installed its hook.
    rig.pc.timer().setUserTickVector([this] { ++earlierVectorCalls; });
  }

  PlayerRig rig;
  int earlierVectorCalls = 0;
};

TEST_F(FliPlayerTest, NewGameKeepsTheFileAndItsPosition) {
  const std::string path = fourFrames();
  rig.start(path);
  rig.play(path);
  // This goes straight to the player, past the engine's TakePlayCommand, so it tests the player's
  // own handling of 255: frame 3 follows frame 2 as if the command were 0.
  rig.play(path, 255);
  EXPECT_TRUE(rig.pageIsAll(3));
  rig.play(path);
  EXPECT_TRUE(rig.pageIsAll(4));
}

TEST_F(FliPlayerTest, StartWhilePlayingBeginsAgainAtTheFirstFrame) {
  const std::string path = fourFrames();
  rig.start(path);
  rig.play(path);
  rig.start(path);
  EXPECT_TRUE(rig.pageIsAll(1));
  rig.play(path);
  EXPECT_TRUE(rig.pageIsAll(2));
}

// If the second start saved the vector again, it would save the player's own hook, and closing
// would put that hook back instead of the counting vector.
TEST_F(FliPlayerTest, StartTwiceInstallsTheHookOnceAndCloseRestoresTheEarlierVector) {
  installCountingVector();
  const std::string path = fourFrames();
  rig.start(path);
  rig.start(path);
  EXPECT_TRUE(rig.player.hookInstalled());
  EXPECT_EQ(earlierVectorCalls, 0) << "the hook does not chain to the vector it replaced";

  rig.player.CloseFli();
  EXPECT_FALSE(rig.player.hookInstalled());
  EXPECT_FALSE(rig.player.fileOpen());
  // Two tick periods of virtual time must give exactly two calls, since the counter was still 0
  // while the hook was in place.
  rig.pc.machine.waitFor(2 * kPitPerTick);
  EXPECT_EQ(earlierVectorCalls, 2);
}

TEST_F(FliPlayerTest, CloseTwiceClosesTheFileOnce) {
  const std::string path = fourFrames();
  rig.start(path);
  ASSERT_TRUE(rig.player.fileOpen());
  rig.player.CloseFli();
  // A handle opened now may reuse the number the player had; the second close must spare it.
  const int other = rig.pc.dos.open(path.substr(0, path.find('\0')), platform::OpenMode::Read);
  rig.player.CloseFli();
  std::array<std::uint8_t, 8> header{};
  // The file is far longer than 8 bytes, so a full read proves that the handle is still open after
  // the second close.
  EXPECT_EQ(rig.pc.dos.read(other, header), header.size());
  rig.pc.dos.close(other);
}

TEST_F(FliPlayerTest, DestroyingThePlayerRestoresTheVector) {
  installCountingVector();
  {
    // A second player on the same PC, in a scope of its own so that its destructor runs before the
    // check. The rig's player is never started here and so has no hook that could blur the result.
    FliPlayer second{rig.pc, rig.display, rig.draw};
    std::int16_t command = 1;
    second.PlayFliFrame(command, fourFrames(), rig.workBuffer());
    EXPECT_TRUE(second.fileOpen());
  }
  rig.pc.machine.waitFor(kPitPerTick);
  EXPECT_EQ(earlierVectorCalls, 1);
}

// In ticks, the clock reads 1 after the start and 2 after the next call. The wait of one and a
// half brings it to 3.5, past the tick at 3, so the third call returns at 3.5.
TEST_F(FliPlayerTest, EachCallWaitsForTheNextTickUnlessOneCameMeanwhile) {
  const std::string path = fourFrames();
  rig.start(path);
  EXPECT_EQ(rig.clock.now(), kPitPerTick);
  rig.play(path);
  EXPECT_EQ(rig.clock.now(), 2 * kPitPerTick);

  rig.pc.machine.waitFor(kPitPerTick + kPitPerTick / 2);  // the caller took longer than a tick
  const platform::PitTime before = rig.clock.now();
  rig.play(path);
  EXPECT_EQ(rig.clock.now(), before) << "the tick that came meanwhile is used at once";
  EXPECT_TRUE(rig.pageIsAll(3));
  rig.play(path);
  // The last call waits just half a tick, from 3.5 to 4: waits end on the timer's ticks, not a
  // full period after the call began.
  EXPECT_EQ(rig.clock.now(), 4 * kPitPerTick);
}

// Command 0 installs no hook, so a wait that relied on the hook alone would not end here. The call
// also opens the file without a start command.
TEST_F(FliPlayerTest, WithoutTheHookACallStillWaitsOnlyOneTick) {
  const std::string path = fourFrames();
  rig.play(path);
  EXPECT_FALSE(rig.player.hookInstalled());
  EXPECT_EQ(rig.clock.now(), kPitPerTick);
  EXPECT_TRUE(rig.pageIsAll(1));
}

// After a file that does not open or cannot show a frame the player idles; these end it.
struct RetryCase {
  std::string name;
  bool start;
  int number;  // the animPath's number; another one is another animPath
  bool plays;
  friend void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }
};

// Holds no rig, because the test builds a new one for each of its two ways to fail.
class FliFailedOpenTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(FliFailedOpenTest, IdlesUntilStartedAgainOrGivenAnotherPath) {
  const RetryCase& c = GetParam();
  const Bytes good = fliFile({fillFrame(6), fillFrame(7)});
  for (const bool missing : {true, false}) {
    PlayerRig fresh;
    // The file has a valid header, but its one frame ends in a chunk of type 4. The black chunk
    // before it leaves the page at 0, the same picture the missing file gives.
    const Bytes firstFrameRejected = fliFile({frame({chunk(kBlack, {}), chunk(4, {})})});
    const std::string path =
        missing ? animPathOf("C:\\LATER.FLI", 1) : fresh.file("LATER.FLI", firstFrameRejected);
    fresh.start(path);
    EXPECT_FALSE(fresh.player.fileOpen());
    EXPECT_TRUE(fresh.pageIsAll(0));
    // The good file takes the same name, so from here on only the player's memory of the failure
    // can keep it from playing.
    fresh.file("LATER.FLI", good);
    fresh.play(path);
    EXPECT_FALSE(fresh.player.fileOpen()) << "the same path stays idle";

    // The number is part of what the player compares: the same DOS file with number 2 instead of 1
    // counts as another path and ends the idling without a start command.
    fresh.play(animPathOf("C:\\LATER.FLI", c.number), c.start ? 1 : 0);
    EXPECT_EQ(fresh.pageIsAll(6), c.plays) << (missing ? "missing" : "first frame rejected");
    // The good file has two frames, so it is still open after the first one is shown.
    EXPECT_EQ(fresh.player.fileOpen(), c.plays);
  }
}

INSTANTIATE_TEST_SUITE_P(Retries, FliFailedOpenTest,
                         ::testing::Values(RetryCase{"SamePath", false, 1, false},
                                           RetryCase{"StartCommand", true, 1, true},
                                           RetryCase{"AnotherPath", false, 2, true}),
                         [](const auto& test) { return test.param.name; });

// The last call repeats the failed path with command 0, which would stay idle if CloseFli had not
// cleared the failure.
TEST_F(FliPlayerTest, CloseEndsTheIdleToo) {
  const std::string path = animPathOf("C:\\LATER.FLI", 1);
  rig.start(path);
  rig.file("LATER.FLI", fliFile({fillFrame(6)}));
  rig.player.CloseFli();
  rig.play(path);
  EXPECT_TRUE(rig.pageIsAll(6));
}

TEST_F(FliPlayerTest, EmptyPathDrawsNothingAndKeepsTheNameRecord) {
  rig.start(fourFrames());
  const NameRecord before = rig.player.nameRecord();
  // The earlier file is still open at this point. The empty path closes it but leaves its last
  // picture on the page.
  rig.start("");
  EXPECT_TRUE(rig.pageIsAll(1));
  EXPECT_FALSE(rig.player.fileOpen());
  EXPECT_EQ(rig.player.nameRecord(), before);
}

// A file refused before it gave a palette would leave every colour black, as the fade before
// the menu left them, so the player loads the standard palette; any other file keeps its own.
enum class PaletteAfter { standard, theFiles, asTheFadeLeftIt };

struct RefusedCase {
  std::string name;
  Bytes file;
  PaletteAfter palette;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

// Values stay within 0 to 63, the range of a VGA colour register, so they read back unchanged:
// entry 10 is 70 % 64 = 6. Neighbouring bytes differ, which shows up a shifted or swapped load.
display::Palette filePalette() {
  display::Palette p{};
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 7 % 64);
  return p;
}

class FliRefusedPaletteTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  PlayerRig rig;
};

TEST_P(FliRefusedPaletteTest, AFileRefusedBeforeItsPaletteShowsTheStandardOne) {
  const RefusedCase& c = GetParam();
  // Must be read before the registers are blackened below, as the test has no other source for the
  // standard palette.
  display::Palette standard{};
  rig.vga().readDacBlock(0, 256, standard);  // as the mode set loaded it
  rig.vga().setDacBlock(0, 256, display::Palette{});
  // The copy is filled with 9 while the registers hold 0, so a change to either one shows up by
  // itself.
  display::Palette pictures{};
  pictures.fill(9);
  rig.display.paletteCopy() = pictures;
  // Both text colours start at black, so the check for a bright one passes only if the player
  // picked a new colour.
  rig.draw.fgColour = rig.draw.bgColour = 0;

  const std::string path = rig.file("REFUSED.FLI", c.file);
  rig.start(path);
  // Three further calls make sure that idling after a refusal, or looping through a good file,
  // does not alter the palette later.
  for (int call = 0; call < 3; ++call) rig.play(path);

  display::Palette dac{};
  rig.vga().readDacBlock(0, 256, dac);
  switch (c.palette) {
    case PaletteAfter::standard: {
      EXPECT_EQ(dac, standard);
      EXPECT_EQ(rig.display.paletteCopy(), standard);
      // A colour takes three bytes in the block, red, green and blue, so colour 15 would be read
      // from bytes 45 to 47.
      const auto text = static_cast<std::size_t>(rig.draw.fgColour);
      EXPECT_EQ(rig.draw.bgColour, rig.draw.fgColour) << "transparent text";
      EXPECT_GE(dac[3 * text] + dac[3 * text + 1] + dac[3 * text + 2], kBrightColourSum)
          << "the menu's text colour shows on black";
      break;
    }
    case PaletteAfter::theFiles:
      EXPECT_EQ(dac, filePalette());
      EXPECT_EQ(rig.display.paletteCopy(), filePalette());
      break;
    case PaletteAfter::asTheFadeLeftIt:
      EXPECT_EQ(dac, display::Palette{});
      EXPECT_EQ(rig.display.paletteCopy(), pictures);
      break;
  }
}

// Defined ahead of the suite below, which copies it into its cases: globals in one source file are
// initialised in the order they are written.
const Bytes kFlcChunk = chunk(4, Bytes(20, 1));  // a colour chunk of the later format

// Two things decide the result: whether the refusal comes in or before frame one, and whether a
// colour chunk was read by then. A frame count of -1 keeps the true number of frames, so the FLC
// file's header differs from a good one only in its magic.
INSTANTIATE_TEST_SUITE_P(
    Files, FliRefusedPaletteTest,
    ::testing::Values(
        RefusedCase{"EmptyFile", {}, PaletteAfter::standard},
        RefusedCase{"FlcFile", fliFile({fillFrame(3)}, -1, 0xAF12), PaletteAfter::standard},
        RefusedCase{"FlcChunkInFrameOne", fliFile({frame({kFlcChunk, chunk(kBlack, {})})}),
                    PaletteAfter::standard},
        RefusedCase{"FrameOneDrawnThenRefused",
                    fliFile({frame({chunk(kByteRun, byteRunFill(3)), kFlcChunk})}),
                    PaletteAfter::standard},
        RefusedCase{"ColourChunkBeforeTheRefusal",
                    fliFile({frame({chunk(kColour, fullPalette(filePalette())), kFlcChunk})}),
                    PaletteAfter::theFiles},
        // A file that shows frames is not refused, with or without a palette.
        RefusedCase{"FrameTwoRefused", fliFile({fillFrame(3), frame({kFlcChunk})}),
                    PaletteAfter::asTheFadeLeftIt},
        RefusedCase{"NoPaletteAtAll", fliFile({fillFrame(3), fillFrame(4)}),
                    PaletteAfter::asTheFadeLeftIt}),
    [](const auto& test) { return test.param.name; });

// The 18 characters from 9 before the file name's '.', then two zero bytes and '!'.
struct NameCase {
  std::string name;
  std::string animPath;
  std::string record;  // the 18 characters, zero bytes as '\0'
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class FliNameRecordTest : public ::testing::TestWithParam<NameCase> {
 protected:
  PlayerRig rig;
};

// No file is written for these paths, so the record has to be filled from the path alone, whether
// or not the file opens.
TEST_P(FliNameRecordTest, CopiesTheCharactersAroundTheDotOfTheFileName) {
  const NameCase& c = GetParam();
  // Keeps the copy below within its 18 places and catches a miscounted zero byte in a case.
  ASSERT_EQ(c.record.size(), 18u);
  rig.start(c.animPath);
  NameRecord expected{};
  std::copy(c.record.begin(), c.record.end(), expected.begin());
  expected[20] = '!';
  EXPECT_EQ(rig.player.nameRecord(), expected);
}

using namespace std::string_literals;

// In the first case the dot is at index 13, so the copy runs from index 4, the N of ANIM, to 21.
// In C:\A.FLI the dot is at 4, so the copy starts at -5 and gives five zeros. The s suffix keeps
// text after a zero byte, and the spaces after \0 stop the digits from joining the escape.
INSTANTIATE_TEST_SUITE_P(
    Paths, FliNameRecordTest,
    ::testing::Values(
        NameCase{"FolderNameAndNumber", "C:\\ANIM\\KATZE.FLI\0  12"s, "NIM\\KATZE.FLI\0  12"s},
        NameCase{"ShortNameReadsZerosBeforeTheString", "C:\\A.FLI\0   1"s,
                 "\0\0\0\0\0C:\\A.FLI\0   1"s},
        NameCase{"ShortStringReadsZerosAfterIt", "C:\\ANIMS\\KATZENKL.FLI"s,
                 "\\KATZENKL.FLI\0\0\0\0\0"s},
        NameCase{"ADotInTheFolderIsPassedOver", "D:\\MY.D\\KATZE.FLI\0  12"s,
                 "Y.D\\KATZE.FLI\0  12"s},
        NameCase{"ADotInAFolderHigherUp", "C:\\A.B\\ANIM\\K.FLI\0   3"s, ".B\\ANIM\\K.FLI\0   3"s},
        NameCase{"NoDotGivesNoName", "C:\\ANIM\\KATZE\0   3"s, std::string(18, '\0')},
        NameCase{"NoDotInTheFileNameGivesNoName", "C:\\A.B\\KATZE\0   3"s, std::string(18, '\0')}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace wtp1::media

// Whole runs of the headless host on the platform check program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "desktop/run.hpp"
#include "host/headless_host.hpp"
#include "host/png_support.hpp"
#include "host/whole_game_support.hpp"
#include "platform/vga.hpp"
#include "platform_demo/platform_demo.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::host {
namespace {

namespace fs = std::filesystem;

using test::namesIn;

// Runs the host inside the test process with the platform check program in place of the game.
// Script, captures and saves all lie in one temporary folder per test, so no test sees another's
// files.
class HeadlessRunTest : public ::testing::Test {
 protected:
  int run(const std::string& script, std::vector<std::string> extra = {}) {
    const fs::path scriptFile = dir_ / "script.txt";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before the host opens it.
    std::ofstream(scriptFile) << script;
    std::vector<std::string> args = {"wtp1",       "--headless",
                                     "--script",   scriptFile,
                                     "--capture",  (dir_ / "caps").string(),
                                     "--save-dir", (dir_ / "save").string()};
    // Must come before argv is built: the pointers lead into the strings of args, and an insert
    // could move them.
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return runHost(static_cast<int>(argv.size()), argv.data(), demo::runPlatformDemo);
  }

  // Declared before dir_, which is initialised from it; members are set up in the order of their
  // declaration.
  test::TempFolder folder_{"wtp1-headless", test::TempFolder::Start::Empty};
  const fs::path dir_ = folder_.root();
};

TEST_F(HeadlessRunTest, SnapCapturesThePictureIndexByIndexWithTheDacAsPalette) {
  ASSERT_EQ(run("wait 3\nsnap grid\nkey Esc\n"), 0);
  const test::IndexedPng png = test::readIndexedPng(dir_ / "caps/grid.png");
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 200);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, 3);  // palette
  // Asserted, not just expected, because the entries 1, 15 and 20 are read without a bounds check
  // further down.
  ASSERT_EQ(png.palette.size(), 256u);
  // Every pixel of a swatch must hold the swatch's own number. Comparing indices instead of
  // colours also tells apart two entries that look the same.
  for (int c = 0; c < 256; ++c) {
    const demo::DemoSwatch s = demo::demoSwatch(c);
    for (int y = s.y; y < s.y + s.height; ++y)
      for (int x = s.x; x < s.x + s.width; ++x) ASSERT_EQ(png.at(x, y), c) << x << "," << y;
  }
  // The default palette as the DAC holds it, widened from six bits.
  const auto widen = [](int v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); };
  // Adding 31, half of 63, rounds to the nearest value: 42 gives (10710 + 31) / 63 = 170.
  EXPECT_EQ(png.palette[1], (std::array<std::uint8_t, 3>{0, 0, widen(42)}));
  EXPECT_EQ(png.palette[15], (std::array<std::uint8_t, 3>{255, 255, 255}));
  // Here the rounding shows: 14 gives (3570 + 31) / 63 = 57, where plain division would cut it to
  // 56.
  EXPECT_EQ(png.palette[20], (std::array<std::uint8_t, 3>{widen(14), widen(14), widen(14)}));
}

TEST_F(HeadlessRunTest, KeysFromTheScriptReachTheProgram) {
  // Without the Esc the run would only end with the script's end.
  ASSERT_EQ(run("wait 2\nsnap before\ntype a\nwait 2\nsnap after\nkey Esc\nwait 1000\n"), 0);
  const auto before = test::readIndexedPng(dir_ / "caps/before.png");
  const auto after = test::readIndexedPng(dir_ / "caps/after.png");
  EXPECT_NE(before.pixels, after.pixels) << "the status line shows the key";
}

TEST_F(HeadlessRunTest, ASnapTakesTheNameOfALinkInsteadOfWritingThroughIt) {
  // The folder is made ahead of the run so that the link can already stand where the capture will
  // go.
  fs::create_directories(dir_ / "caps");
  std::ofstream(dir_ / "outside.png") << "keep me";
  fs::create_symlink(dir_ / "outside.png", dir_ / "caps/grid.png");
  ASSERT_EQ(run("wait 3\nsnap grid\nkey Esc\n"), 0);
  // Compared inside EXPECT_TRUE so that a failure does not print the bytes of a whole PNG.
  EXPECT_TRUE(readText(dir_ / "outside.png") == "keep me") << "the link was written through";
  // symlink_status looks at the name itself. Plain status would follow a link and call it a
  // regular file too.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "caps/grid.png")));
  EXPECT_EQ(test::readIndexedPng(dir_ / "caps/grid.png").width, 320);
  // A helper file left beside the capture would show up here as a second name.
  EXPECT_EQ(namesIn(dir_ / "caps"), std::set<std::string>{"grid.png"});
}

// The check writes a file of its own: a link there, under any name, keeps what it leads to.
TEST_F(HeadlessRunTest, CheckingTheCaptureFolderTouchesNoNameInIt) {
  fs::create_directories(dir_ / "caps");
  std::ofstream(dir_ / "outside") << "keep me";
  fs::create_symlink(dir_ / "outside", dir_ / "caps/.wtp1-capture-probe");
  // The script takes no snap, so whatever happens in the folder comes from the host's check of it.
  ASSERT_EQ(run("wait 1\n"), 0);
  EXPECT_EQ(readText(dir_ / "outside"), "keep me");
  // The link is still there, and the file the check wrote for itself is gone again.
  EXPECT_EQ(namesIn(dir_ / "caps"), std::set<std::string>{".wtp1-capture-probe"});
}

TEST_F(HeadlessRunTest, ASnapThatCannotBeWrittenEndsTheRunNamingTheFile) {
  // A folder already bears the capture's name, so the picture cannot be put there, whatever rights
  // the user has.
  fs::create_directories(dir_ / "caps/grid.png");
  ::testing::internal::CaptureStderr();
  // The result is kept and checked later, so that stderr is released before an expectation can
  // fail.
  const int code = run("wait 3\nsnap grid\nkey Esc\n");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_EQ(err, "wtp1: cannot write the capture '" + (dir_ / "caps/grid.png").string() + "'\n");
  EXPECT_EQ(namesIn(dir_ / "caps"), std::set<std::string>{"grid.png"});
}

TEST_F(HeadlessRunTest, TheEndOfTheScriptClosesTheWindow) {
  EXPECT_EQ(run("wait 5\n"), 0);
  // An empty script is valid too: it ends at once, with the same code as one that waited.
  EXPECT_EQ(run(""), 0);
}

TEST_F(HeadlessRunTest, BadSetUpEndsWithCodeTwo) {
  EXPECT_EQ(run("jump\n"), 2);
  EXPECT_EQ(run("snap x\n", {"--capture", "/proc/no-such-place"}), 2);
  EXPECT_EQ(run("wait 1\n", {"--drive", "D=/no/such/folder"}), 2);
  // The path has the right form, a drive letter and a root, but no --drive option provides a Q.
  EXPECT_EQ(run("wait 1\n", {"--start", "Q:\\"}), 2);
  // /proc accepts no new files or folders, not even from root, so the recording cannot be opened.
  EXPECT_EQ(run("wait 1\n", {"--audio-out", "/proc/no/such.wav"}), 2);
}

// The command line is UTF-8, the DOS names code page 437.
TEST_F(HeadlessRunTest, AStartFolderWithAnUmlautIsFoundOnItsDrive) {
  fs::create_directories(dir_ / "drive/\xC3\x84pfel");
  const std::vector<std::string> drive = {"--drive", "D=" + (dir_ / "drive").string()};
  std::vector<std::string> start = drive;
  start.insert(start.end(), {"--start", "D:\\\xC3\x84pfel"});
  EXPECT_EQ(run("wait 1\n", start), 0);
  start = drive;
  // The umlaut is in lower case here and the rest in upper case, so the match must fold letters
  // beyond ASCII as well.
  start.insert(start.end(), {"--start", "D:\\\xC3\xA4PFEL"});
  EXPECT_EQ(run("wait 1\n", start), 0) << "DOS names know no case";
  start = drive;
  // The counterpart to the two runs above: a folder that is missing from the drive is refused, so
  // their zero means it was found.
  start.insert(start.end(), {"--start", "D:\\Birnen"});
  EXPECT_EQ(run("wait 1\n", start), 2);
}

// The recording is the host's, not the program's: the run goes on to its end without it.
TEST_F(HeadlessRunTest, ARecordingThatCannotBeWrittenIsOneLineAndAnExitCodeOfItsOwn) {
  // On Linux this device can be opened but fails each write as if the disk were full. The error
  // thus arises while recording, not at set-up as with the path under /proc.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ::testing::internal::CaptureStderr();
  const int code = run("wait 100\nsnap later\nkey Esc\n", {"--audio-out", "/dev/full"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kRecordingFailedExit);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("the sound recording failed"), std::string::npos) << err;
  EXPECT_NE(err.find("/dev/full"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(dir_ / "caps/later.png")) << "the script ran on after the failure";
}

TEST_F(HeadlessRunTest, MaxTicksEndsARunThatWouldGoOn) {
  // The limit of 20 ticks cuts off the long wait, and reaching it counts as a normal end, not an
  // error.
  EXPECT_EQ(run("wait 100000000\n", {"--max-ticks", "20"}), 0);
}

}  // namespace
}  // namespace wtp1::host

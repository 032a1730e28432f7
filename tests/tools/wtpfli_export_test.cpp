// wtpfli export: an FLI through the game's player into GIF, MP4, WebM and animated PNG, read
// back with the ffmpeg command-line tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fli_test_support.hpp"
#include "support/temp_folder.hpp"
#include "video_clip_support.hpp"
#include "wtpfli/commands.hpp"
#include "wtpfli/export.hpp"
#include "wtpfli/indexed_png.hpp"

namespace wtp1::fli {
namespace {

namespace fs = std::filesystem;

// Runs the command inside the test process. The views in args point into words, which is held by
// value and so outlives the call. Standard output is dropped; the error text is handed back on
// request.
int wtpfli(std::vector<std::string> words, std::string* err = nullptr) {
  std::vector<std::string_view> args(words.begin(), words.end());
  std::ostringstream out, errors;
  const int status = runWtpfli(args, out, errors);
  if (err != nullptr) *err = errors.str();
  return status;
}

// A box crossing grey bands, with one frame in another palette; the grey palette repeats each
// entry four times.
std::vector<IndexedFrame> crossingBox() {
  std::vector<IndexedFrame> frames;
  for (int n = 0; n < 12; ++n) {
    // Each picture starts from fresh bands, so the box leaves no trail. It moves 20 pixels a frame
    // and is 30 wide; the last one ends at column 259, inside the 320.
    IndexedFrame frame = test::bandedFrame();
    for (int y = 20; y < 60; ++y)
      for (int x = 0; x < 30; ++x) test::setPixel(frame, 10 + n * 20 + x, y, 255);
    // The box is drawn in entry 255, so it turns red for this one frame although no pixel index
    // shows it. An export that kept the first palette would miss it.
    if (n == 6) frame.palette[255] = {63, 0, 0};
    frames.push_back(frame);
  }
  return frames;
}

// What the export should show: each picture stretched to 4:3, in 8-bit colour.
test::RgbPicture shownAtFourByThree(const IndexedFrame& frame) {
  test::RgbPicture rgb(static_cast<std::size_t>(kExportWidth) * kExportHeight * 3);
  for (int y = 0; y < kExportHeight; ++y) {
    for (int x = 0; x < kExportWidth; ++x) {
      // Only rows are repeated, each taken whole from one source row with no blending, so the
      // lossless formats can be compared pixel for pixel.
      const auto index = frame.pixels[static_cast<std::size_t>(pictureRowOf(y)) * kWidth + x];
      for (std::size_t c = 0; c < 3; ++c) {
        rgb[(static_cast<std::size_t>(y) * kExportWidth + x) * 3 + c] =
            eightBitFromSix(frame.palette[index][c]);
      }
    }
  }
  return rgb;
}

// Each test gets its own folder with the animation in it. Without ffmpeg the set-up skips the test
// before its body runs.
class WtpfliExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::haveFfmpeg()) GTEST_SKIP() << "no ffmpeg command to read the exports";
    const auto bytes = encodeFli(frames_, EncodeOptions{5});  // 14 frames a second
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a test opens it.
    std::ofstream(fli_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Must stay above fli_: members are initialised in the order of declaration, and fli_ asks this
  // folder for its path.
  wtp1::test::TempFolder folder_{"wtpfli-export"};
  std::vector<IndexedFrame> frames_ = crossingBox();
  fs::path fli_ = folder_.root() / "BOX.FLI";
};

// One frame a timer tick, 18.2 a second, as the game shows the file whatever its header's
// speed (5/70 s here).
TEST_F(WtpfliExportTest, EachFormatShowsOnePassAtTheGamesPace) {
  std::vector<test::RgbPicture> expected;
  for (const IndexedFrame& frame : frames_) expected.push_back(shownAtFourByThree(frame));
  struct Case {
    const char* name;
    double minimumPsnr;  // 99: every pixel as it was
  };
  // GIF and PNG store the indexes without loss and must match exactly; the two video formats are
  // lossy and only have to come close.
  for (const Case& c :
       {Case{"out.gif", 99}, Case{"out.png", 99}, Case{"out.mp4", 32}, Case{"out.webm", 32}}) {
    SCOPED_TRACE(c.name);
    const fs::path out = folder_.root() / c.name;
    std::string err;
    ASSERT_EQ(wtpfli({"export", fli_.string(), out.string()}, &err), 0) << err;
    // The "null" filter passes the pictures on unscaled, so the size of the export is under test
    // too.
    const auto got = test::ffmpegFrames(out, "null", expected.front().size());
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_GE(test::psnr(got, expected), c.minimumPsnr);
    const std::string times = test::outputOf(
        "ffprobe -v error -show_entries frame=best_effort_timestamp_time -of csv=p=0 " +
        out.string());
    // The text ends in a line break, so the search starts before it and finds the break in front
    // of the last time. In "0.0\n0.5\n" it starts at 6, finds 3 and reads "0.5".
    const double last = std::stod(times.substr(times.rfind('\n', times.size() - 2) + 1));
    // Frame 11 starts after eleven ticks, at 0.604 s; at the header's speed it would be 0.786 s.
    // The tolerance leaves room for GIF, which counts time in hundredths of a second.
    EXPECT_NEAR(last, 11 * 65'536 / 1'193'182.0, 0.011) << times;
  }
}

TEST_F(WtpfliExportTest, RefusesWhatItCannotWriteAndKeepsWhatExists) {
  const fs::path existing = folder_.root() / "old.gif";
  std::ofstream(existing) << "keep";
  const fs::path notFli = folder_.root() / "NOT.FLI";
  std::ofstream(notFli) << "no animation";
  struct Case {
    std::vector<std::string> words;
    int status;
  };
  // Status 1 is a request that was understood but could not be carried out, 2 a command line that
  // is wrong in itself.
  for (const Case& c :
       {Case{{"export", fli_.string(), (folder_.root() / "out.avi").string()}, 1},
        Case{{"export", notFli.string(), (folder_.root() / "out.gif").string()}, 1},
        Case{{"export", fli_.string(), existing.string()}, 1},
        Case{{"export", fli_.string(), (folder_.root() / "no/out.gif").string()}, 1},
        Case{{"export", fli_.string()}, 2},
        Case{{"export", fli_.string(), "x.gif", "--slow"}, 2}}) {
    std::string err;
    EXPECT_EQ(wtpfli(c.words, &err), c.status) << c.words.back();
    // A refusal must be exactly one line; for a wrong command line, silence is accepted as well.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.status == 1 ? 1
                                                        : err.empty() ? 0
                                                                      : 1)
        << err;
  }
  EXPECT_FALSE(fs::exists(folder_.root() / "out.gif"));
  EXPECT_FALSE(fs::exists(folder_.root() / "out.avi"));
  std::ifstream kept(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
  // A name with a dot in front would be a temporary file that a refused export did not take away.
  for (const auto& entry : fs::directory_iterator(folder_.root())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file left";
  }
}

}  // namespace
}  // namespace wtp1::fli

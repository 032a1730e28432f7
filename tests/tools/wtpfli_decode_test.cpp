// Decoding through the game's own player: what the encoder writes comes back unchanged, and real
// files from other programs decode as the game shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "animgen/scenes.hpp"
#include "support/fixtures.hpp"
#include "support/temp_folder.hpp"
#include "wtpfli/commands.hpp"
#include "wtpfli/decode.hpp"

namespace wtp1::fli {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own. folder_ has to be declared before dir_, which is initialised
// from it.
class WtpfliDecodeTest : public ::testing::Test {
 protected:
  int wtpfli(std::vector<std::string> words, std::string* err = nullptr) {
    // The views point into words, which stays alive until the command has returned.
    std::vector<std::string_view> views(words.begin(), words.end());
    std::ostringstream out, errors;
    const int status = runWtpfli(views, out, errors);
    if (err != nullptr) *err = errors.str();
    return status;
  }

  wtp1::test::TempFolder folder_{"wtpfli-decode", wtp1::test::TempFolder::Start::Empty};
  const fs::path dir_ = folder_.root();
  std::error_code ec_;
};

TEST_F(WtpfliDecodeTest, EveryDemoAnimationComesBackFrameForFrame) {
  for (const animgen::Scene& scene : animgen::demoScenes()) {
    SCOPED_TRACE(scene.fileName);
    const std::vector<IndexedFrame> frames = animgen::renderFrames(scene);
    const std::vector<std::uint8_t> bytes = encodeFli(frames);
    const fs::path file = dir_ / "SCENE.FLI";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the player opens it. Each scene overwrites the file of the one before.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    int mismatches = 0;
    const DecodeResult result = decodeWithPlayer(file, 0, [&](int n, const IndexedFrame& got) {
      // The player numbers frames from 1, the vector from 0: frame 1 is compared with frames[0].
      const IndexedFrame& want = frames[static_cast<std::size_t>(n - 1)];
      if (got.pixels != want.pixels || got.palette != want.palette) ++mismatches;
    });
    EXPECT_TRUE(result.complete) << result.reason;
    // Mismatches are counted only for frames that were delivered, so a pass that stops early has
    // to be caught by its frame count.
    EXPECT_EQ(result.framesDecoded, static_cast<int>(frames.size()));
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(WtpfliDecodeTest, DecodeWritesOnePassOfRealFilesAsPalettePngs) {
  struct Case {
    const char* file;
    std::vector<std::string> extra;
    int status;
    int pngs;
  };
  WTP1_SKIP_WITHOUT_FIXTURES();
  const std::string fixtures = test::fixtureFliFolder().string() + "/";
  // The cases cover a whole pass, a pass cut short by --frames, and a file that is refused with
  // status 1 and no pictures.
  for (const Case& c : {Case{"ANN2.FLI", {}, 0, 19}, Case{"APACHE.FLI", {"--frames", "5"}, 0, 5},
                        Case{"FLC320.FLI", {}, 1, 0}}) {
    SCOPED_TRACE(c.file);
    const fs::path out = dir_ / c.file;
    std::vector<std::string> words = {"decode", fixtures + c.file, out.string()};
    words.insert(words.end(), c.extra.begin(), c.extra.end());
    std::string err;
    EXPECT_EQ(wtpfli(words, &err), c.status) << err;
    int pngs = 0;
    // A refused file must not even leave an empty output folder behind.
    if (c.pngs == 0) {
      EXPECT_FALSE(fs::exists(out)) << "the folder is made for a first frame only";
    }
    // With the error code, a missing folder gives an end iterator instead of an exception, so the
    // refused case simply counts 0 files.
    for (const auto& entry :
         fs::directory_iterator(out, std::filesystem::directory_options::none, ec_))
      pngs += entry.path().extension() == ".png";
    EXPECT_EQ(pngs, c.pngs);
    if (c.pngs > 0) {
      EXPECT_TRUE(fs::exists(out / "0001.png"));
    }
    // The message has to name the file that was refused; FLC320.FLI is the one case with a status
    // other than 0.
    if (c.status != 0) {
      EXPECT_NE(err.find("FLC320.FLI"), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace wtp1::fli

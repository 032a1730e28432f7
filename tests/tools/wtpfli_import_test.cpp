// wtpfli import on clips that ffmpeg makes at test time: what the game's player shows against
// the source as ffmpeg scales it, against the palette route by hand, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"
#include "video_clip_support.hpp"
#include "wtpfli/commands.hpp"
#include "wtpfli/import_timing.hpp"

namespace wtp1::fli {
namespace {

namespace fs = std::filesystem;
using test::RgbPicture;

struct CommandResult {
  int status;
  std::string out;
  std::string err;
};

CommandResult wtpfli(std::vector<std::string> words) {
  std::vector<std::string_view> args(words.begin(), words.end());
  std::ostringstream out;
  std::ostringstream err;
  const int status = runWtpfli(args, out, err);
  return {status, out.str(), err.str()};
}

std::uintmax_t fileSize(const fs::path& file) {
  return fs::file_size(file);
}

void writeRaw(const fs::path& file, const std::vector<RgbPicture>& pictures) {
  std::ofstream out(file, std::ios::binary);
  for (const RgbPicture& p : pictures) {
    out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
  }
}

class WtpfliImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::haveFfmpeg()) GTEST_SKIP() << "no ffmpeg command to make the clips";
  }
  fs::path at(const std::string& name) const { return folder_.root() / name; }

  wtp1::test::TempFolder folder_{"wtpfli-import"};
};

// The route by hand: ffmpeg's palettegen over the whole clip and paletteuse with its default
// dither, then wtpfli encode. Returns the FLI file.
fs::path byHand(const fs::path& work, const std::vector<RgbPicture>& reference) {
  const fs::path raw = work / "reference.rgb";
  const fs::path pngs = work / "pngs";
  fs::create_directories(pngs);
  writeRaw(raw, reference);
  test::runFfmpeg("-f rawvideo -pix_fmt rgb24 -s 320x200 -r 18.2 -i " + raw.string() +
                  " -vf 'split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse' " +
                  (pngs / "%04d.png").string());
  const fs::path fli = work / "HAND.FLI";
  EXPECT_EQ(wtpfli({"encode", pngs.string(), fli.string()}).status, 0);
  return fli;
}

TEST_F(WtpfliImportTest, ANaturalClipLooksBetterThanThePaletteRouteByHandAndIsNoLarger) {
  const double seconds =
      std::getenv("WTP1_IMPORT_SECONDS") ? std::atof(std::getenv("WTP1_IMPORT_SECONDS")) : 2.0;
  const fs::path clip = at("zoom.mp4");
  test::makeClip(clip, "mandelbrot=s=640x480:rate=25", seconds);
  const fs::path fli = at("ZOOM.FLI");
  const CommandResult result = wtpfli({"import", clip.string(), fli.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto decoded = test::decodedThroughPlayer(fli);
  const auto reference =
      test::atTicks(test::ffmpegFrames(clip), 25, static_cast<int>(decoded.size()));
  ASSERT_EQ(decoded.size(), static_cast<std::size_t>(ticksIn(seconds)));
  const fs::path hand = byHand(folder_.root(), reference);
  const double ours = test::psnr(decoded, reference);
  const double theirs = test::psnr(test::decodedThroughPlayer(hand), reference);
  std::cout << "import: " << ours << " dB, " << fileSize(fli) << " bytes; by hand: " << theirs
            << " dB, " << fileSize(hand) << " bytes\n";
  EXPECT_GE(ours, theirs);
  EXPECT_LE(fileSize(fli), fileSize(hand));
}

}  // namespace
}  // namespace wtp1::fli

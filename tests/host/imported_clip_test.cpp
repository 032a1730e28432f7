// A video imported with wtpfli plays in the game: a whole variant A game of an imported clip on
// a drive of its own, solved, with the engine's marks and clock in the colour the import chose.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/png_support.hpp"
#include "host/whole_game_support.hpp"

namespace wtp1::host {
namespace {

namespace fs = std::filesystem;

bool runs(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(WholeGameTest, AnImportedClipIsPlayedAndSolved) {
  if (!runs("ffmpeg -version > /dev/null 2>&1")) GTEST_SKIP() << "no ffmpeg command";
  const fs::path clip = dir_ / "zoom.mp4";
  const fs::path drive = dir_ / "videos";
  fs::create_directories(drive);
  ASSERT_TRUE(
      runs("ffmpeg -nostdin -v error -f lavfi -i mandelbrot=s=320x240:rate=25 -t 2 "
           "-c:v libx264 -pix_fmt yuv420p " +
           clip.string()));
  ASSERT_TRUE(runs(std::string(WTP1_TOOLS_DIR) + "/wtpfli import --quiet " + clip.string() + " " +
                   (drive / "ZOOM.FLI").string()));

  std::string script = toA9Game() + "wait 20\nsnap play\n" + solveVariantA();
  script +=
      "wait 20\nsnap solution\nkey Enter\nwait 60\ntype Tester\nwait 3\nkey Enter\n"
      "wait 30\nkey Space\nwait 60\nkey Esc\nwait 200\n";
  ASSERT_EQ(play(script, "--drive D=" + drive.string()), 0) << output();

  const test::IndexedPng shown = capture("play");
  EXPECT_TRUE(statusBoxDrawn(shown));
  // Black comes first, the drawing colour, a light one, after it; the tiles' corner marks are
  // drawn in it too.
  const std::uint8_t drawing = shown.at(260, 165);
  EXPECT_EQ(drawing, 1);
  const auto& light = shown.palette.at(drawing);
  EXPECT_GE(light[0] + light[1] + light[2], 3 * 170);
  EXPECT_EQ(shown.at(4, 10), drawing) << "the first tile's corner mark";
  EXPECT_EQ(clockShown(shown).substr(0, 3), "00:") << clockShown(shown);

  const std::vector<std::string> lines = hiscoreLines();
  ASSERT_EQ(lines.size(), 176u);
  EXPECT_EQ(lines[8].rfind("\"Tester\",", 0), 0u) << lines[8];
}

}  // namespace
}  // namespace wtp1::host

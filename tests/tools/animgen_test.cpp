#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "animgen/scenes.hpp"
#include "fli/fli_examine.hpp"
#include "fli/fli_writer.hpp"

namespace wtp1::animgen {
namespace {

// Frames and file of every scene, made once: the scenes are pure functions of the frame.
struct RenderedScene {
  Scene scene;
  std::vector<fli::IndexedFrame> frames;
  std::vector<std::uint8_t> file;
};

const std::vector<RenderedScene>& renderedScenes() {
  static const std::vector<RenderedScene> all = [] {
    std::vector<RenderedScene> out;
    for (const Scene& scene : demoScenes()) {
      auto frames = renderFrames(scene);
      auto file = fli::encodeFli(frames);
      out.push_back({scene, std::move(frames), std::move(file)});
    }
    return out;
  }();
  return all;
}

bool isEightThreeName(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 8 || name.size() - dot - 1 != 3) {
    return false;
  }
  return std::ranges::all_of(name, [](char ch) {
    return ch == '.' || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
  });
}

TEST(AnimgenScenesTest, NamesAndLengthsSuitTheGame) {
  std::set<std::string_view> names;
  for (const Scene& scene : demoScenes()) {
    EXPECT_TRUE(isEightThreeName(scene.fileName)) << scene.fileName;
    EXPECT_TRUE(scene.fileName.ends_with(".FLI")) << scene.fileName;
    EXPECT_GE(scene.frameCount, 55) << scene.fileName << ": under 3 s at 18.2 frames/s";
    EXPECT_LE(scene.frameCount, 145) << scene.fileName << ": over 8 s at 18.2 frames/s";
    names.insert(scene.fileName);
  }
  EXPECT_GE(names.size(), 6u);
  EXPECT_EQ(names.size(), demoScenes().size()) << "two scenes share a file name";
}

// The frame after the last is the first again, so the ring frame leads back without a jump.
TEST(AnimgenScenesTest, EveryLoopClosesOnItsFirstFrame) {
  for (const auto& r : renderedScenes()) {
    const fli::IndexedFrame next = r.scene.render(r.scene.frameCount);
    EXPECT_TRUE(next.pixels == r.frames.front().pixels) << r.scene.fileName;
    EXPECT_TRUE(next.palette == r.frames.front().palette) << r.scene.fileName;
  }
}

// A loop that jumps shows as a ring frame much larger than the usual step between frames.
TEST(AnimgenScenesTest, RingFrameIsAnOrdinaryStep) {
  for (const auto& r : renderedScenes()) {
    const fli::FliInfo info = fli::inspectFli(r.file);
    ASSERT_TRUE(info.ringFrame) << r.scene.fileName;
    std::vector<std::uint32_t> steps;
    for (std::size_t i = 1; i < info.frameCount; ++i) steps.push_back(info.frames[i].size);
    std::ranges::nth_element(steps, steps.begin() + steps.size() / 2);
    const std::uint32_t median = steps[steps.size() / 2];
    EXPECT_LE(info.frames[info.frameCount].size, 2 * median + 512) << r.scene.fileName;
  }
}

// The game takes the first entry with a colour sum of 130 or more for its marks; reserved
// entries must neither show nor be used.
TEST(AnimgenScenesTest, PalettesKeepTheSharedEntries) {
  const fli::Rgb black{0, 0, 0};
  const fli::Rgb white{63, 63, 63};
  for (const auto& r : renderedScenes()) {
    for (std::size_t i = 0; i < r.frames.size(); ++i) {
      const auto& frame = r.frames[i];
      ASSERT_EQ(frame.palette[kBlack], black) << r.scene.fileName << " frame " << i + 1;
      ASSERT_EQ(frame.palette[kWhite], white) << r.scene.fileName << " frame " << i + 1;
      for (int e = kFirstReserved; e < 256; ++e) {
        ASSERT_EQ(frame.palette[static_cast<std::size_t>(e)], black)
            << r.scene.fileName << " entry " << e;
      }
      const auto highest = *std::ranges::max_element(frame.pixels);
      ASSERT_LT(highest, kFirstReserved) << r.scene.fileName << " frame " << i + 1;
    }
  }
}

// On the finest grid (8x6 tiles of 40x30 from row 10) no two tiles of the first frame may
// look alike, or a shuffled puzzle could not be put back by eye.
TEST(AnimgenScenesTest, NoTwoTilesOfTheFinestGridLookAlike) {
  constexpr int columns = 8, rows = 6, width = 40, height = 30, top = 10;
  constexpr int minimumDifferentPixels = width * height / 20;
  for (const auto& r : renderedScenes()) {
    const auto& pixels = r.frames.front().pixels;
    const auto tilePixel = [&](int tile, int x, int y) {
      const int px = (tile % columns) * width + x;
      const int py = top + (tile / columns) * height + y;
      return pixels[static_cast<std::size_t>(py * fli::kWidth + px)];
    };
    for (int a = 0; a < columns * rows; ++a) {
      for (int b = a + 1; b < columns * rows; ++b) {
        int different = 0;
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) different += tilePixel(a, x, y) != tilePixel(b, x, y);
        }
        EXPECT_GE(different, minimumDifferentPixels)
            << r.scene.fileName << ": tiles " << a << " and " << b;
      }
    }
  }
}

TEST(AnimgenScenesTest, FilesAreAcceptedAndTogetherUseEveryChunkType) {
  std::set<std::uint16_t> used;
  for (const auto& r : renderedScenes()) {
    const fli::FliInfo info = fli::inspectFli(r.file);
    EXPECT_TRUE(info.accepted) << r.scene.fileName << ": " << info.reason;
    EXPECT_TRUE(info.warnings.empty()) << r.scene.fileName << ": " << info.warnings.front();
    EXPECT_EQ(info.frameCount, r.scene.frameCount) << r.scene.fileName;
    EXPECT_EQ(info.frames.size(), r.frames.size() + 1) << r.scene.fileName;
    for (const auto& [type, count] : info.chunkCounts) used.insert(type);
  }
  const std::set<std::uint16_t> all(fli::kPlayerChunkTypes.begin(), fli::kPlayerChunkTypes.end());
  EXPECT_EQ(used, all);
}

// The build generates the files its CMake list names; a scene missing there is never built.
TEST(AnimgenScenesTest, BuildListsEveryScene) {
  std::ifstream in(std::string(WTP1_SOURCE_DIR) + "/tools/animgen/CMakeLists.txt");
  ASSERT_TRUE(in) << "cannot read tools/animgen/CMakeLists.txt";
  std::stringstream text;
  text << in.rdbuf();
  const std::string cmake = text.str();
  const auto start = cmake.find("set(WTP1_ANIMATION_NAMES");
  ASSERT_NE(start, std::string::npos);
  std::istringstream list(cmake.substr(start + 24, cmake.find(')', start) - start - 24));
  std::set<std::string> listed;
  for (std::string name; list >> name;) listed.insert(name);
  std::set<std::string> scenes;
  for (const Scene& scene : demoScenes()) scenes.insert(std::string(scene.fileName));
  EXPECT_EQ(listed, scenes);
}

}  // namespace
}  // namespace wtp1::animgen

#pragma once
// The demo animations the build places in the game's ANIM folder. Every scene is a function of
// the frame number with period frameCount, so frame frameCount is frame 0 again and the
// animation loops without a jump.
#include <numbers>
#include <string_view>
#include <vector>

#include "fli/fli_writer.hpp"

namespace wtp1::animgen {

struct Scene {
  std::string_view fileName;  // 8.3, upper case
  std::string_view title;
  int frameCount;  // 55..145: 3 to 8 s at the game's 18.2 frames a second
  fli::IndexedFrame (*render)(int frame);
};

std::vector<Scene> demoScenes();
std::vector<fli::IndexedFrame> renderFrames(const Scene& scene);

// Palette use shared by all scenes: 0 is black (the black chunk's colour), 1 is white and comes
// first of the bright entries, so the game draws its marks and texts in it; 240..255 stay black
// and unused, they belong to the game's interface on pictures.
inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kWhite = 1;
inline constexpr int kFirstReserved = 240;

inline constexpr double kTau = 2 * std::numbers::pi;

// Position in the loop, 0 <= t < 1 for frames 0 .. count - 1.
inline double loopPhase(int frame, int count) {
  return static_cast<double>(frame) / count;
}

fli::Palette basePalette();

Scene clockScene();
Scene aquariumScene();
Scene harbourScene();
Scene balloonScene();
Scene trainScene();
Scene carouselScene();

}  // namespace wtp1::animgen

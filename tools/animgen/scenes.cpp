/*
 * Holds what the scenes share: a starting palette, the list of demos and the loop that renders one
 * scene.
 */
#include "animgen/scenes.hpp"

namespace wtp1::animgen {

// Entries other than white start at zero, which is black.
fli::Palette basePalette() {
  fli::Palette palette{};
  palette[kWhite] = {63, 63, 63};
  return palette;
}

std::vector<Scene> demoScenes() {
  return {clockScene(),   aquariumScene(), harbourScene(),
          balloonScene(), trainScene(),    carouselScene()};
}

std::vector<fli::IndexedFrame> renderFrames(const Scene& scene) {
  std::vector<fli::IndexedFrame> frames;
  frames.reserve(static_cast<std::size_t>(scene.frameCount));
  for (int i = 0; i < scene.frameCount; ++i) frames.push_back(scene.render(i));
  return frames;
}

}  // namespace wtp1::animgen

#pragma once
// The stand-in PC most tests and benchmarks run on: drive C: is the game folder, writes go to
// the save folder, and there is no sound card, so every sound is the speaker's and costs nothing.
#include <filesystem>

#include "platform/pc.hpp"

namespace wtp1::test {

inline platform::PcConfig quietPcConfig(const std::filesystem::path& gameFolder,
                                        const std::filesystem::path& saveFolder) {
  platform::PcConfig c;
  c.dos.drives = {{'C', gameFolder}};
  c.dos.gameFolder = gameFolder;
  c.dos.saveFolder = saveFolder;
  c.soundBlasterEnabled = false;
  return c;
}

}  // namespace wtp1::test

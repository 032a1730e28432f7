// Frames per second the FLI player decodes, over virtual time so the tick wait costs nothing:
// a real animation made by another program and each demo animation the build has drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "display/display.hpp"
#include "media/fli_player.hpp"
#include "media/play_command.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/pc.hpp"
#include "support/pc_config.hpp"
#include "support/temp_folder.hpp"
#include "text/draw_context.hpp"

namespace wtp1::media {
namespace {

namespace fs = std::filesystem;

fs::path fixturesFolder() {
#ifdef WTP1_FIXTURES_DIR
  return fs::path{WTP1_FIXTURES_DIR} / "fli";
#else
  // tests/bench/ of the source tree, beside which the shared fixtures lie.
  return fs::path{__FILE__}.parent_path().parent_path().parent_path().parent_path() / "shared" /
         "fixtures" / "fli";
#endif
}

fs::path animationFolder() {
#ifdef WTP1_GAME_DIR
  return fs::path{WTP1_GAME_DIR} / "ANIM";
#else
  // The benchmark runs from the build's tools folder, beside its game folder.
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path{} : self.parent_path().parent_path() / "game" / "ANIM";
#endif
}

// The player on a stand-in PC whose drive C: is the animation's folder. The save folder laid
// over it is an empty one of its own, as the game's nearly is: the shared temporary folder would
// add the listing of whatever else lies there to each opening of the file.
struct Rig {
  explicit Rig(const fs::path& folder) : pc(clock, config(folder, save.root()), audio) {
    display.SetPlanarMode();
  }
  static platform::PcConfig config(const fs::path& folder, const fs::path& saveFolder) {
    return test::quietPcConfig(folder, saveFolder);
  }

  test::TempFolder save{"wtp1-bench"};
  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  platform::Pc pc;
  display::Display display{pc.vga, pc.timer()};
  text::DrawContext draw;
  std::vector<std::uint8_t> workBuffer = std::vector<std::uint8_t>(kWorkBufferBytes);
  FliPlayer player{pc, display, draw};
};

void playFrames(benchmark::State& state, const fs::path& file) {
  Rig rig{file.parent_path()};
  std::string animPath = "C:\\" + file.filename().string();
  animPath += std::string{'\0'} + "   1";
  std::int16_t command = media::play::kStart;
  rig.player.PlayFliFrame(command, animPath, rig.workBuffer);
  if (!rig.player.fileOpen()) {
    state.SkipWithError("the player does not open the file");
    return;
  }
  for (auto _ : state) {
    rig.player.PlayFliFrame(command, animPath, rig.workBuffer);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("frames");
}

std::vector<fs::path> animations() {
  std::vector<fs::path> files;
  for (const char* fixture : {"ANN2.FLI", "APACHE.FLI"}) {
    const fs::path file = fixturesFolder() / fixture;
    if (fs::exists(file)) files.push_back(file);
  }
  std::error_code ec;
  std::vector<fs::path> demos;
  for (const auto& entry : fs::directory_iterator(animationFolder(), ec)) {
    if (entry.path().extension() == ".FLI") demos.push_back(entry.path());
  }
  std::sort(demos.begin(), demos.end());
  files.insert(files.end(), demos.begin(), demos.end());
  return files;
}

// One benchmark per file found when the program starts; missing ones are left out.
const bool registered = [] {
  for (const fs::path& file : animations()) {
    benchmark::RegisterBenchmark(("BM_PlayFliFrame/" + file.filename().string()).c_str(),
                                 [file](benchmark::State& state) { playFrames(state, file); });
  }
  return true;
}();

}  // namespace
}  // namespace wtp1::media

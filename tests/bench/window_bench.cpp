// One present of the screen into the window: the frame, the palette lookup, the texture upload;
// and the cost of a present that finds the picture unchanged and sends nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "desktop/window_host.hpp"
#include "support/temp_folder.hpp"

namespace {

using namespace wtp1;

void presentPlanarPage(benchmark::State& state, bool changeEachTime) {
  if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 0);
  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  platform::PcConfig config;
  const test::TempFolder folder{"wtp1-bench-window", test::TempFolder::Start::Empty};
  config.dos.drives['C'] = folder.root();
  config.dos.gameFolder = folder.root();
  config.dos.saveFolder = folder.root() / "save";
  platform::Pc pc(clock, config, audio);
  pc.vga.setMode(platform::VideoMode::graphics320x200);
  for (int i = 0; i < 16000; ++i)
    pc.vga.writeMemory(static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i));
  try {
    host::WindowHost window(pc, 2, false);
    std::uint8_t value = 0;
    for (auto _ : state) {
      if (changeEachTime) pc.vga.writeMemory(0, ++value);
      window.present();
    }
  } catch (const host::HostUnavailable& e) {
    state.SkipWithError(e.what());
  }
}
void BM_PresentPlanarPage(benchmark::State& state) {
  presentPlanarPage(state, true);
}
void BM_PresentUnchangedPage(benchmark::State& state) {
  presentPlanarPage(state, false);
}
BENCHMARK(BM_PresentPlanarPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentUnchangedPage)->Unit(benchmark::kMicrosecond);

}  // namespace

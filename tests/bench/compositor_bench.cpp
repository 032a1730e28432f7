// One puzzle frame of the largest grid: 48 latched tile copies, the clock, corner marks and the
// pointer, and, in number help, 48 two-digit numbers; and one frame of the end picture.
#include <benchmark/benchmark.h>

#include <numeric>

#include "display/display.hpp"
#include "engine/compositor.hpp"
#include "engine/end_picture.hpp"
#include "support/engine_rig.hpp"

namespace wtp1::engine {
namespace {

struct Rig : test::EngineRig {
  Rig() {
    pc.vga.outWord(platform::Vga::kSequencerIndexPort, 0x0F02);
    for (std::uint16_t offset = 0; offset < 16'000; ++offset) {
      pc.vga.writeMemory(static_cast<std::uint16_t>(display::kWorkPage + offset),
                         static_cast<std::uint8_t>(offset * 7));
    }
    std::iota(perm.rbegin(), perm.rend(), std::int16_t{0});
  }
  TilePermutation perm{};
  std::int16_t command = 0;
  std::int16_t pageFlag = 0;
};

// Argument: the play mode (0 normal, 0x48 number help, 0x50 pause).
void BM_ComposePuzzleFrame48(benchmark::State& state) {
  Rig rig;
  rig.play.playMode = static_cast<std::uint8_t>(state.range(0));
  rig.play.selectedSlot = 20;
  rig.pc.mouse.moveTo(150, 100);
  for (auto _ : state) {
    rig.command = FlowWord(ComposePuzzleFrame(rig.engine, rig.pageFlag, 11, rig.perm));
    rig.play.clockMinutes = 0;  // the game never runs out of time here
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposePuzzleFrame48)->Arg(0)->Arg(0x48)->Arg(0x50)->Unit(benchmark::kMicrosecond);

void BM_DrawEndPicture(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    rig.command = cmd::TimeOver;
    DrawEndPicture(rig.engine, rig.pageFlag, rig.command);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawEndPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wtp1::engine

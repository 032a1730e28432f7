// Time of one puzzle menu frame on each page (the half-size copy, the input polls, the release
// check), and of a frame that turns the drum; virtual time, so the polls cost no waiting.
#include <benchmark/benchmark.h>

#include "engine/puzzle_menu.hpp"
#include "support/engine_rig.hpp"

namespace wtp1::engine {
namespace {

struct Rig : test::EngineRig {
  explicit Rig(std::int16_t page) {
    draw.fgColour = draw.bgColour = 77;
    constexpr char kName[] = "NIM\\KATZE.FLI\0  12\0\0!";
    for (std::size_t i = 0; i < name.size(); ++i) name[i] = static_cast<std::uint8_t>(kName[i]);
    PuzzleMenu(engine, MenuPageOf(page));
  }
};

void BM_PuzzleMenuFrame(benchmark::State& state) {
  Rig rig(static_cast<std::int16_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(PuzzleMenu(rig.engine, std::nullopt));
  }
}
BENCHMARK(BM_PuzzleMenuFrame)
    ->ArgName("page")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond);

void BM_PuzzleMenuFrameTurningTheDrum(benchmark::State& state) {
  Rig rig(1);
  for (auto _ : state) {
    rig.pc.mouse.move(0, 2);
    benchmark::DoNotOptimize(PuzzleMenu(rig.engine, std::nullopt));
  }
}
BENCHMARK(BM_PuzzleMenuFrameTurningTheDrum)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wtp1::engine

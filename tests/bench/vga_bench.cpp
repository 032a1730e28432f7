/*
 * Times the emulated VGA card: two ways of copying 180 rows between pages through the latches, and
 * the rendering of a graphics and a text frame. Each benchmark builds its own PlanarCard, sets the
 * registers it needs before the timed loop and measures only the memory or render calls. The
 * pattern that PlanarCard writes is the shared starting picture.
 */
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/clock.hpp"
#include "platform/machine.hpp"
#include "platform/vga.hpp"

namespace wtp1::platform {
namespace {

struct PlanarCard {
  PlanarCard() {
    vga.setMode(VideoMode::graphics320x200);
    vga.outWord(Vga::kSequencerIndexPort, 0x0604);  // chain-4 off, odd/even off
    // The low byte picks the register and the high byte is its value: map mask 0x0F lets each
    // write below reach all four planes.
    vga.outWord(Vga::kSequencerIndexPort, 0x0F02);
    for (std::uint16_t offset = 0; offset < 48'000; ++offset) {
      vga.writeMemory(offset, static_cast<std::uint8_t>(offset * 7));
    }
  }
  // Members are built in this order, and each of the next two takes the one before it.
  VirtualClock clock;
  Machine machine{clock};
  Vga vga{machine};
};

// The tile compositor's frame: rows 10..189 of the work page copied through the latches.
void BM_LatchedCopy320x180(benchmark::State& state) {
  PlanarCard card;
  // Graphics register 5 gets 0x41, whose low bits select write mode 1: a write stores the four
  // latches filled by the last read, and the 0 passed as data is ignored.
  card.vga.outWord(Vga::kGraphicsIndexPort, 0x4105);
  constexpr std::uint16_t kSource = 32'000 + 800;
  constexpr std::uint16_t kDestination = 16'000 + 800;
  for (auto _ : state) {
    for (std::uint16_t offset = 0; offset < 180 * 80; ++offset) {
      card.vga.readMemory(static_cast<std::uint16_t>(kSource + offset));
      card.vga.writeMemory(static_cast<std::uint16_t>(kDestination + offset), 0);
    }
    benchmark::ClobberMemory();
  }
  card.vga.outWord(Vga::kGraphicsIndexPort, 0x4005);
  state.SetBytesProcessed(state.iterations() * 180 * 80);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LatchedCopy320x180);

// The same copy as the compositor makes it: one latched string move per row.
void BM_LatchedRowMoves320x180(benchmark::State& state) {
  PlanarCard card;
  card.vga.outWord(Vga::kGraphicsIndexPort, 0x4105);
  constexpr std::uint16_t kSource = 32'000 + 800;
  constexpr std::uint16_t kDestination = 16'000 + 800;
  for (auto _ : state) {
    for (std::uint16_t row = 0; row < 180; ++row) {
      card.vga.copyMemory(static_cast<std::uint16_t>(kSource + row * 80),
                          static_cast<std::uint16_t>(kDestination + row * 80), 80);
    }
    benchmark::ClobberMemory();
  }
  card.vga.outWord(Vga::kGraphicsIndexPort, 0x4005);
  state.SetBytesProcessed(state.iterations() * 180 * 80);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LatchedRowMoves320x180);

void BM_RenderFrame320x200(benchmark::State& state) {
  PlanarCard card;
  // The start address is split over CRTC registers 0x0C and 0x0D: 0x3E80 is 16000, the second
  // page.
  card.vga.outWord(Vga::kCrtcIndexPort, 0x3E0C);
  card.vga.outWord(Vga::kCrtcIndexPort, 0x800D);
  VideoFrame frame;
  for (auto _ : state) {
    card.vga.renderFrame(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderFrame320x200);

void BM_RenderTextFrame80x25(benchmark::State& state) {
  PlanarCard card;
  card.vga.setMode(VideoMode::text80x25);
  card.vga.setCursor(10, 1);
  card.vga.writeText("M\x94glicher Fehler im Programm.", 1, 7);
  VideoFrame frame;
  for (auto _ : state) {
    card.vga.renderFrame(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderTextFrame80x25);

}  // namespace
}  // namespace wtp1::platform

// What a scene's pictures take while they wait for its palette in the page's importer, and the
// time to keep and give back each: 320x200 RGB pictures, as a 60 s single-scene clip has 1092
// of them. Before the coded store they were held as they are (192000 bytes each, 210 MB for
// such a clip). The pictures come from WTP1_BENCH_PICTURES (raw RGB, 320x200, e.g. `ffmpeg -i
// CLIP -vf scale=320:200 -f rawvideo -pix_fmt rgb24 FILE`) where it is set, else a moving
// pattern under a camera's noise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "wtpfli/compact_pictures.hpp"

namespace wtp1::fli {
namespace {

constexpr int kW = 320;
constexpr int kH = 200;
constexpr std::size_t kBytes = static_cast<std::size_t>(kW) * kH * 3;
constexpr double kPicturesIn60Seconds = 1092;

std::vector<std::vector<std::uint8_t>> pictures() {
  std::vector<std::vector<std::uint8_t>> out;
  if (const char* file = std::getenv("WTP1_BENCH_PICTURES")) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> picture(kBytes);
    while (out.size() < 1092 && in.read(reinterpret_cast<char*>(picture.data()), kBytes)) {
      out.push_back(picture);
    }
    if (!out.empty()) return out;
  }
  std::mt19937 random(1);
  for (int f = 0; f < 32; ++f) {
    std::vector<std::uint8_t> picture(kBytes);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const double shade = 0.5 + 0.5 * std::sin((x + 3 * f) / 23.0) * std::cos((y - f) / 17.0);
        for (int c = 0; c < 3; ++c) {
          const double level =
              40 + 170 * shade * (0.6 + 0.2 * c) + static_cast<int>(random() % 9) - 4;
          picture[(static_cast<std::size_t>(y) * kW + x) * 3 + c] =
              static_cast<std::uint8_t>(std::clamp(level, 0.0, 255.0));
        }
      }
    }
    out.push_back(std::move(picture));
  }
  return out;
}

void BM_ScenePicturesCoded(benchmark::State& state) {
  const auto given = pictures();
  std::vector<std::uint8_t> back(kBytes);
  std::size_t coded = 0;
  std::size_t count = 0;
  for (auto _ : state) {
    CompactPictures store(kW, kH);
    for (const auto& picture : given) store.append(picture);
    for (std::size_t i = 0; i < given.size(); ++i) store.read(i, back);
    benchmark::DoNotOptimize(back.data());
    coded = store.bytesHeld();
    count = given.size();
  }
  const double perPicture = static_cast<double>(coded) / static_cast<double>(count);
  state.counters["bytes_a_picture"] = perPicture;
  state.counters["MB_60s_coded"] = perPicture * kPicturesIn60Seconds / 1e6;
  state.counters["MB_60s_as_is"] = static_cast<double>(kBytes) * kPicturesIn60Seconds / 1e6;
  state.counters["pictures_a_s"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScenePicturesCoded)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wtp1::fli

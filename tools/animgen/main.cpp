// animgen OUTDIR [--only NAME] [--png DIR]: writes the demo animations as FLI files into OUTDIR;
// --png also writes every frame as DIR/NAME/0001.png, ... (input for `wtpfli encode`).
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "animgen/scenes.hpp"
#include "common/generated_file.hpp"
#include "common/generator_main.hpp"
#include "fli/fli_examine.hpp"
#include "fli/fli_writer.hpp"
#include "wtpfli/indexed_png.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wtp1;

// Numbers the files from 0001.png in frame order, the naming that encode reads back. An existing
// folder is reused, and files of other names in it are left alone.
void writePngs(const fs::path& folder, const std::vector<fli::IndexedFrame>& frames) {
  fs::create_directories(folder);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%04zu.png", i + 1);
    fli::writeIndexedPng(folder / name, frames[i]);
  }
}

// Lists each chunk type with its count: one chunk of type 13 and two of type 15 give 13x1 15x2.
std::string chunkList(const fli::FliInfo& info) {
  std::string text;
  for (const auto& [type, count] : info.chunkCounts) {
    text += (text.empty() ? "" : " ") + std::to_string(type) + "x" + std::to_string(count);
  }
  return text;
}

void writeScene(const animgen::Scene& scene, const fs::path& outDir, const fs::path& pngDir) {
  const auto frames = animgen::renderFrames(scene);
  const auto bytes = fli::encodeFli(frames);
  tools::writeGeneratedFile(outDir / scene.fileName, bytes);
  // An empty pngDir means that --png was not given. The stem drops the extension, so AQUARIUM.FLI
  // goes to DIR/AQUARIUM.
  if (!pngDir.empty()) writePngs(pngDir / fs::path(scene.fileName).stem(), frames);
  // The chunk counts come from examining the finished bytes, not from the encoder.
  const auto info = fli::inspectFli(bytes);
  std::cout << scene.fileName << ": " << scene.frameCount << " frames, " << bytes.size()
            << " bytes, chunks " << chunkList(info) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // generatorMain gets its address through options and the scene callback captures it by
  // reference, so it must outlive that call and be read only once the arguments are parsed.
  fs::path pngDir;
  const tools::ValueOption options[] = {{"--png", &pngDir}};
  const tools::Generator tool{.name = "animgen",
                              .usage = "animgen OUTDIR [--only NAME] [--png DIR]",
                              .itemKind = "scene",
                              .options = options};
  return tools::generatorMain(tool, argc, argv, animgen::demoScenes(),
                              [&](const animgen::Scene& scene, const fs::path& outDir) {
                                writeScene(scene, outDir, pngDir);
                              });
}

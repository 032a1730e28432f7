// animgen OUTDIR [--only NAME] [--png DIR]: writes the demo animations as FLI files into OUTDIR;
// --png also writes every frame as DIR/NAME/0001.png, ... (input for `wtpfli encode`).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "animgen/scenes.hpp"
#include "common/generated_file.hpp"
#include "fli/fli_examine.hpp"
#include "fli/fli_writer.hpp"
#include "wtpfli/indexed_png.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wtp1;

struct Options {
  fs::path outDir;
  fs::path pngDir;
  std::string only;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--png" && i + 1 < argc) {
      options.pngDir = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      options.only = argv[++i];
    } else if (!arg.starts_with("--") && options.outDir.empty()) {
      options.outDir = arg;
    } else {
      return false;
    }
  }
  return !options.outDir.empty();
}

void writePngs(const fs::path& folder, const std::vector<fli::IndexedFrame>& frames) {
  fs::create_directories(folder);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%04zu.png", i + 1);
    fli::writeIndexedPng(folder / name, frames[i]);
  }
}

std::string chunkList(const fli::FliInfo& info) {
  std::string text;
  for (const auto& [type, count] : info.chunkCounts) {
    text += (text.empty() ? "" : " ") + std::to_string(type) + "x" + std::to_string(count);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: animgen OUTDIR [--only NAME] [--png DIR]\n";
    return 2;
  }
  try {
    fs::create_directories(options.outDir);
    const auto start = std::chrono::steady_clock::now();
    bool found = options.only.empty();
    for (const auto& scene : animgen::demoScenes()) {
      if (!options.only.empty() && scene.fileName != options.only) continue;
      found = true;
      const auto frames = animgen::renderFrames(scene);
      const auto bytes = fli::encodeFli(frames);
      tools::writeGeneratedFile(options.outDir / scene.fileName, bytes);
      if (!options.pngDir.empty())
        writePngs(options.pngDir / fs::path(scene.fileName).stem(), frames);
      const auto info = fli::inspectFli(bytes);
      std::cout << scene.fileName << ": " << scene.frameCount << " frames, " << bytes.size()
                << " bytes, chunks " << chunkList(info) << "\n";
    }
    if (!found) throw std::runtime_error("no scene named " + options.only);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << "animgen: " << took.count() << " s\n";
  } catch (const std::exception& failure) {
    std::cerr << "animgen: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}

// picgen OUTDIR [--only NAME]: paints the game's background pictures and writes them into OUTDIR
// as BMP files under the names the game opens.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/generated_file.hpp"
#include "media/bmp_loader.hpp"
#include "picgen/picture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wtp1;

struct Options {
  fs::path outDir;
  std::string only;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--only" && i + 1 < argc) {
      options.only = argv[++i];
    } else if (!arg.starts_with("--") && options.outDir.empty()) {
      options.outDir = arg;
    } else {
      return false;
    }
  }
  return !options.outDir.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: picgen OUTDIR [--only NAME]\n";
    return 2;
  }
  try {
    fs::create_directories(options.outDir);
    const auto start = std::chrono::steady_clock::now();
    bool found = options.only.empty();
    for (const picgen::PictureRecipe& recipe : picgen::backgroundPictures()) {
      if (!options.only.empty() && recipe.fileName != options.only) continue;
      found = true;
      const auto bytes = picgen::encodeBmp(picgen::reduce(recipe.paint()));
      // The game reads one layout only; a file it would refuse must not reach its folder.
      if (!media::IsAcceptedBmpLayout(bytes, bytes.size())) {
        throw std::logic_error(std::string(recipe.fileName) + ": not of the layout the game reads");
      }
      tools::writeGeneratedFile(options.outDir / recipe.fileName, bytes);
      std::cout << recipe.fileName << ": " << recipe.subject << "\n";
    }
    if (!found) throw std::runtime_error("no picture named " + options.only);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << "picgen: " << took.count() << " s\n";
  } catch (const std::exception& failure) {
    std::cerr << "picgen: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}

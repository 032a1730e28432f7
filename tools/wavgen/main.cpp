// wavgen OUTDIR [--espeak PROGRAM]: writes the game's fourteen sound files into OUTDIR. Without a
// speech synthesizer (or when it fails) the spoken sounds get a hummed stand-in.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/generated_file.hpp"
#include "wavgen/generate.hpp"
#include "wavgen/sounds.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wtp1::wavgen;

// Turns a failed write into false, so that main can name the file and choose the exit status.
bool writeFile(const fs::path& target, const std::vector<std::uint8_t>& bytes) {
  try {
    wtp1::tools::writeGeneratedFile(target, bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int usage() {
  std::fputs("usage: wavgen OUTDIR [--espeak PROGRAM]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Leaves out the program name, so args[0] is the output folder.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() != 1 && !(args.size() == 3 && args[1] == "--espeak")) return usage();
  const fs::path outDir(args[0]);
  std::optional<std::string> synthesizer;
  if (args.size() == 3) synthesizer = std::string(args[2]);

  std::error_code ec;
  // ec is not examined: a folder that could not be made shows when a file cannot be written into
  // it.
  fs::create_directories(outDir, ec);
  for (const SoundRecipe& recipe : soundRecipes()) {
    const Generated sound = generateSound(recipe, synthesizer, outDir);
    if (recipe.speech && !sound.spoken) {
      std::fprintf(stderr, "wavgen: %.*s: no speech synthesizer, using a stand-in\n",
                   static_cast<int>(recipe.file.size()), recipe.file.data());
    }
    // The first file that cannot be written ends the run; those written before it stay.
    if (!writeFile(outDir / recipe.file, sound.wav)) {
      std::fprintf(stderr, "wavgen: cannot write %s\n", (outDir / recipe.file).c_str());
      return 1;
    }
  }
  return 0;
}

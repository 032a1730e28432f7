// picgen OUTDIR [--only NAME]: paints the game's background pictures and writes them into OUTDIR
// as BMP files under the names the game opens.
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "common/generated_file.hpp"
#include "common/generator_main.hpp"
#include "media/bmp_loader.hpp"
#include "picgen/picture.hpp"

namespace {

using namespace wtp1;

void writePicture(const picgen::PictureRecipe& recipe, const std::filesystem::path& outDir) {
  const auto bytes = picgen::encodeBmp(picgen::reduce(recipe.paint()));
  // The game reads one layout only; a file it would refuse must not reach its folder.
  if (!media::IsAcceptedBmpLayout(bytes, bytes.size())) {
    throw std::logic_error(std::string(recipe.fileName) + ": not of the layout the game reads");
  }
  tools::writeGeneratedFile(outDir / recipe.fileName, bytes);
  std::cout << recipe.fileName << ": " << recipe.subject << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const tools::Generator tool{
      .name = "picgen", .usage = "picgen OUTDIR [--only NAME]", .itemKind = "picture"};
  return tools::generatorMain(tool, argc, argv, picgen::backgroundPictures(), writePicture);
}

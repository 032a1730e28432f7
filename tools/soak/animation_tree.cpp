/*
 * Lays out a tree in three branches: links to the good animations under many names, damaged copies
 * of the smallest one, and a chain of nested folders. The sorted list fixes which file gets which
 * name, and one generator seeded by the caller feeds the damage, so equal input and seed give
 * equal bytes.
 */
#include "soak/animation_tree.hpp"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "soak/file_bytes.hpp"

namespace wtp1::soak {

namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

constexpr int kListed = 42;   // more than the 30 of a page
constexpr int kNesting = 12;  // deeper than the search's ten levels

// A hard link costs nothing; a copy where the file system has none.
void linkOrCopy(const fs::path& from, const fs::path& to) {
  // A link shares its bytes with the game's file, so the tree's linked files must not be written
  // in place; damage writes files of its own.
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::vector<fs::path> animationsIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::ranges::sort(files);
  // An empty list would make the modulo in fillTheList divide by zero and leave front and back
  // without an element.
  if (files.empty()) throw std::runtime_error("no animations in " + folder.string());
  return files;
}

std::string numbered(const char* prefix, int n) {
  return prefix + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".FLI";
}

void fillTheList(const fs::path& folder, const std::vector<fs::path>& good) {
  fs::create_directories(folder);
  // With 5 sources i = 7 links good[2] as A08.FLI; i = 6, 13 and so on up to 41 get the long
  // names.
  for (int i = 0; i < kListed; ++i) {
    const fs::path& source = good[static_cast<std::size_t>(i) % good.size()];
    // Some host names are no 8.3 names and show as aliases.
    const std::string name =
        i % 7 == 6 ? "Langer Name " + std::to_string(i) + ".fli" : numbered("A", i + 1);
    linkOrCopy(source, folder / name);
  }
}

// `good` needs at least 160 bytes, for the slices taken below.
void damage(const fs::path& folder, const Bytes& good, std::mt19937_64& random) {
  fs::create_directories(folder);
  // n must be at least 1, or n - 1 wraps.
  const auto upTo = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  writeFileBytes(folder / "GUT.FLI", good);
  writeFileBytes(folder / "LEER.FLI", {});
  writeFileBytes(folder / "KOPF.FLI", Bytes(good.begin(), good.begin() + 128));
  // The cut is 0 to size - 1 bytes long, so a piece is lost each time.
  for (int i = 1; i <= 3; ++i) {
    writeFileBytes(
        folder / numbered("HALB", i),
        Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(upTo(good.size()))));
  }
  for (int i = 1; i <= 4; ++i) {
    Bytes bytes = good;
    for (std::size_t n = 1 + upTo(20); n > 0; --n) {
      bytes[upTo(bytes.size())] = static_cast<char>(upTo(256));
    }
    writeFileBytes(folder / numbered("BITS", i), bytes);
  }
  Bytes noise(4000, '\0');
  for (char& c : noise) c = static_cast<char>(upTo(256));
  writeFileBytes(folder / "RAUSCHEN.FLI", noise);
  // A header that promises 65535 frames and a first frame far larger than any buffer.
  Bytes huge(good.begin(), good.begin() + 160);
  huge[6] = huge[7] = '\xFF';
  // Read as a little-endian size this is 0x7F7F7F7F, about 2.1 billion bytes.
  std::fill(huge.begin() + 128, huge.begin() + 132, '\x7F');
  writeFileBytes(folder / "RIESIG.FLI", huge);
}

void nest(const fs::path& folder, const fs::path& shallow, const fs::path& deep) {
  fs::path path = folder;
  for (int level = 1; level <= kNesting; ++level) {
    path /= std::to_string(level);
    fs::create_directories(path);
    // DREI.FLI lies in 1/2, ZWOELF.FLI at the bottom in level 12.
    if (level == 2) linkOrCopy(shallow, path / "DREI.FLI");
  }
  linkOrCopy(deep, path / "ZWOELF.FLI");
}

}  // namespace

void buildAnimationTree(const fs::path& root, const fs::path& animations, std::uint64_t seed) {
  const std::vector<fs::path> good = animationsIn(animations);
  std::mt19937_64 random(seed);
  fillTheList(root / "ALLE", good);
  const auto smallest =
      std::ranges::min_element(good, {}, [](const fs::path& p) { return fs::file_size(p); });
  damage(root / "KAPUTT", readFileBytes(*smallest), random);
  nest(root / "TIEF", good.front(), good.back());
}

}  // namespace wtp1::soak

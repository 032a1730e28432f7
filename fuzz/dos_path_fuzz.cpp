// DOS path resolution over any path strings. The input is a list of lines, each an operation
// byte and a path; they run in order on one Dos over a small tree that holds links leading in
// and out of the drive. Every path that resolves must lie inside its drive's folder, and a bad
// path may only raise DosError.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_support.hpp"
#include "platform/dos.hpp"

namespace {

using namespace wtp1;
namespace fs = fuzz::fs;

constexpr std::size_t kMaxOperations = 64;
constexpr int kMaxListed = 16;

// top/C is drive C (with the save folder inside), top/D drive D, top/outside on no drive.
class Tree {
 public:
  Tree() : top_("wtp1-dos-fuzz") {
    const fs::path c = driveC();
    const fs::path d = driveD();
    const fs::path out = top_.root() / "outside";
    for (const fs::path& p :
         {c / "ANIM" / "SUB" / "DEEP", c / "save", c / "Mixed Case", d / "STUFF", out / "INNER"}) {
      fs::create_directories(p);
    }
    for (const fs::path& p :
         {c / "ANIM" / "A.FLI", c / "ANIM" / "LONGNAME1.FLI", c / "ANIM" / "longname2.fli",
          c / "ANIM" / "SUB" / "DEEP" / "X.TXT", c / "FILE.TXT", c / ".hidden",
          c / "Mixed Case" / "two.dots.txt", c / "save" / "SAVED.DAT", d / "STUFF" / "Y.TXT",
          out / "SECRET.TXT", out / "INNER" / "Z.TXT"}) {
      fuzz::writeFile(p, std::span<const std::uint8_t>{});
    }
    fs::create_directory_symlink("ANIM", c / "INLINK");
    fs::create_directory_symlink("../outside", c / "OUTLINK");
    fs::create_directory_symlink(out, c / "ABSOUT");
    fs::create_symlink("../outside/SECRET.TXT", c / "OUTFILE.TXT");
    fs::create_directory_symlink("../D", c / "DLINK");
    fs::create_symlink("NOWHERE", c / "DANGLING");
    fs::create_directory_symlink("..", c / "ANIM" / "UP");
    fs::create_directory_symlink("../..", c / "ANIM" / "UPUP");
    fs::create_directory_symlink("../C", d / "CLINK");
  }
  fs::path driveC() const { return top_.root() / "C"; }
  fs::path driveD() const { return top_.root() / "D"; }

 private:
  fuzz::ScratchFolder top_;
};

const Tree& tree() {
  static const Tree t;
  return t;
}

platform::DosConfig config() {
  platform::DosConfig c;
  c.drives = {{'C', tree().driveC()}, {'D', tree().driveD()}};
  c.gameFolder = tree().driveC();
  c.saveFolder = tree().driveC() / "save";
  c.hostSeconds = [] { return std::int64_t{4'000'000'000}; };  // every folder looks settled
  return c;
}

std::optional<char> driveLetterOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return std::nullopt;
  const char letter = path[0];
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
  return letter;
}

bool inside(const fs::path& host, const fs::path& root) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(host, ec);
  if (ec) return false;
  const auto [rootEnd, hostAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  return rootEnd == root.end();
}

// No operation changes the tree, so where a host path leads is worked out once; following its
// links again for every input cost more than the resolution under test.
bool insideRemembered(const fs::path& host, const fs::path& root) {
  static std::map<std::pair<fs::path, fs::path>, bool> known;
  const auto [entry, added] = known.try_emplace({host, root}, false);
  if (added) entry->second = inside(host, root);
  return entry->second;
}

// The path's own drive, or the current one; a path naming no drive cannot have resolved.
void checkInsideDrive(platform::Dos& dos, std::string_view path, const fs::path& host) {
  const char letter = driveLetterOf(path).value_or(dos.currentDrive());
  const fs::path root = letter == 'C' ? tree().driveC() : tree().driveD();
  fuzz::require(letter == 'C' || letter == 'D', "only a drive that exists resolves a path");
  fuzz::require(insideRemembered(host, root), "a resolved path lies inside its drive's folder");
}

void checkResolves(platform::Dos& dos, std::string_view path) {
  checkInsideDrive(dos, path, dos.hostPathOf(path));
}

void run(platform::Dos& dos, std::uint8_t operation, std::string_view path) {
  switch (operation % 8) {
    case 0:
      dos.changeFolder(path);
      checkResolves(dos, dos.currentFolder(driveLetterOf(path).value_or(0)));
      break;
    case 1: {
      const int handle = dos.open(path, platform::OpenMode::Read);
      dos.close(handle);
      checkResolves(dos, path);
      break;
    }
    case 2: {
      std::optional<std::string> name = dos.findFirst(path, static_cast<std::uint8_t>(operation));
      for (int n = 0; name && n < kMaxListed; ++n) name = dos.findNext();
      break;
    }
    case 3:
      dos.attributes(path);
      checkResolves(dos, path);
      break;
    case 4:
      checkResolves(dos, path);
      break;
    case 5:
      dos.selectDrive(path.empty() ? 'C' : path[0]);
      break;
    case 6:
      checkResolves(dos, dos.currentFolder());
      break;
    default:
      dos.changeFolder(path);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::Dos dos{config()};
  std::string_view rest{reinterpret_cast<const char*>(data), size};
  for (std::size_t done = 0; !rest.empty() && done < kMaxOperations; ++done) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.empty()) continue;
    try {
      run(dos, static_cast<std::uint8_t>(line[0]), line.substr(1));
    } catch (const platform::DosError&) {
      // The normal outcome for a path that does not resolve.
    }
  }
  return 0;
}

/*
 * Harms one hiscore file in the save folder and later checks that the game's save kept the harmed
 * file as a backup. The damage step returns a record of the file and the exact bytes written, and
 * the check compares the backup against that record, so the same record has to be carried across
 * the program start in between.
 */
#include "soak/save_folder_damage.hpp"

#include "soak/file_bytes.hpp"
#include "soak/soak_fault.hpp"

namespace wtp1::soak {

namespace {

namespace fs = std::filesystem;

// Draws a length from 1 to 3000, then each byte as an int, because the standard distributions are
// not defined for char types.
std::string noise(std::mt19937_64& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text(std::uniform_int_distribution<std::size_t>(1, 3000)(random), '\0');
  for (char& c : text) c = static_cast<char>(byte(random));
  return text;
}

std::string backupOf(const std::string& file) {
  // Keeps the dot and swaps the last three letters: of the 12 characters of hitliste.dat the first
  // 9 stay, which gives hitliste.bak.
  return file.substr(0, file.size() - 3) + "bak";
}

}  // namespace

DamageDone damageSaveFolder(const fs::path& folder, Damage kind, std::mt19937_64& random) {
  DamageDone done{kind, kind == Damage::noiseExtra ? "hitlb48.dat" : "hitliste.dat", {}};
  const fs::path path = folder / done.file;
  switch (kind) {
    case Damage::none:
      return done;
    case Damage::blockedSave:
      // The owner's write bit is the read-only attribute, which the saves respect.
      if (!fs::exists(path)) return DamageDone{};
      fs::permissions(path,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      return done;
    case Damage::cutMain: {
      std::string bytes = readFileBytes(path);
      // At least three lines go, so that the file cannot be read whole any more.
      if (bytes.size() < 40) return DamageDone{};
      // A file of 100 bytes keeps 0 to 70 of them; the size test above also keeps this subtraction
      // from going below zero.
      bytes.resize(std::uniform_int_distribution<std::size_t>(0, bytes.size() - 30)(random));
      done.bytes = bytes;
      break;
    }
    case Damage::noiseMain:
    case Damage::noiseExtra:
      done.bytes = noise(random);
      break;
  }
  writeFileBytes(path, done.bytes);
  return done;
}

void clearTheSaveWay(const fs::path& folder) {
  std::error_code ec;
  // With the error code, a missing file passes without a throw.
  fs::permissions(folder / "hitliste.dat", fs::perms::owner_write, fs::perm_options::add, ec);
}

bool checkAfterDamage(const fs::path& folder, const DamageDone& done, bool saved) {
  // Comes before every return and throw, so the list is writable again even when there is nothing
  // to compare.
  clearTheSaveWay(folder);
  if (done.kind == Damage::none || done.kind == Damage::blockedSave || !saved) return false;
  const fs::path backup = folder / backupOf(done.file);
  if (!fs::exists(backup) || readFileBytes(backup) != done.bytes) {
    throw SoakFault{"after " + describe(done) + ", the save did not keep it as " +
                    backup.filename().string()};
  }
  fs::remove(backup);  // so the next damage is judged by its own backup
  return true;
}

std::string describe(const DamageDone& done) {
  switch (done.kind) {
    case Damage::cutMain:
      return done.file + " cut to " + std::to_string(done.bytes.size()) + " bytes";
    case Damage::noiseMain:
    case Damage::noiseExtra:
      return done.file + " overwritten with " + std::to_string(done.bytes.size()) + " random bytes";
    case Damage::blockedSave:
      return done.file + " made read-only, in the saves' way";
    case Damage::none:
      break;
  }
  return "no damage";
}

}  // namespace wtp1::soak

// The hiscore reader over any text: parsed directly and loaded through DOS from both table
// files. A table that loads whole is saved and loaded again and must come back the same.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "hiscore_table/hiscore_file.hpp"
#include "platform/dos.hpp"

namespace {

using namespace wtp1;
using hiscore::HiscoreEntry;

const fuzz::ScratchFolder& drive() {
  static const fuzz::ScratchFolder folder("wtp1-hiscore-fuzz");
  static const bool made = fuzz::fs::create_directory(folder.root() / "game");
  (void)made;
  return folder;
}

platform::DosConfig config(const fuzz::fs::path& root) {
  platform::DosConfig c;
  c.drives = {{'C', root / "game"}};
  c.gameFolder = root / "game";
  c.saveFolder = root / "save";
  return c;
}

// What the name entry can type and the list can show; the reader takes no other record.
bool fitTheFormat(std::span<const HiscoreEntry> entries) {
  return std::all_of(entries.begin(), entries.end(), [](const HiscoreEntry& e) {
    return e.name.size() <= 17 && e.name.find('"') == std::string::npos && e.seconds >= 0 &&
           e.seconds <= 5999;
  });
}

// In every block of eight, no occupied place below an empty one.
bool occupiedComeFirst(std::span<const HiscoreEntry> entries) {
  for (std::size_t first = 0; first + 8 <= entries.size(); first += 8) {
    const auto block = entries.subspan(first, 8);
    const auto occupied = [](const HiscoreEntry& e) { return e.seconds > 0; };
    if (!std::is_partitioned(block.begin(), block.end(), occupied)) return false;
  }
  return true;
}

void parseAndRoundTrip(std::string_view text) {
  std::vector<HiscoreEntry> records(hiscore::kStoredEntries);
  bool damaged = false;
  const int read = hiscore::parseRecords(text, records, damaged);
  fuzz::require(read >= 0 && read <= hiscore::kStoredEntries, "the count fits the records");
  const auto whole = std::span<const HiscoreEntry>(records).first(static_cast<std::size_t>(read));
  fuzz::require(fitTheFormat(whole), "records read whole fit the format");
  std::vector<HiscoreEntry> again(whole.size() + 1);
  bool damagedAgain = false;
  const int readAgain = hiscore::parseRecords(hiscore::formatRecords(whole), again, damagedAgain);
  fuzz::require(readAgain == read && !damagedAgain, "written records read back in full");
  fuzz::require(std::equal(whole.begin(), whole.end(), again.begin()),
                "written records read back the same");
}

void loadSaveLoad(const fuzz::fs::path& root, std::span<const std::uint8_t> bytes) {
  fuzz::writeFile(root / "game" / "hitliste.dat", bytes);
  fuzz::writeFile(root / "game" / "hitlb48.dat", bytes);

  platform::Dos dos{config(root)};
  hiscore::HiscoreTable table{};
  hiscore::HiscoreFileState state;
  hiscore::LoadHiscores(dos, table, state);
  fuzz::require(state.loaded, "a load always ends with a table");
  if (state.mainDamaged) {
    // Whatever it lost, what a damaged file keeps stands as the list shows it.
    const auto stored = std::span<const HiscoreEntry>(table).subspan(1, hiscore::kStoredEntries);
    fuzz::require(occupiedComeFirst(stored), "a damaged file keeps its blocks closed up");
  }
  fuzz::require(fitTheFormat(table), "a loaded table fits the format");
  // Saving is slow on the disk, so only tables that loaded whole make the round trip.
  if (state.mainDamaged || state.extraDamaged) return;
  fuzz::require(static_cast<bool>(hiscore::SaveHiscoreFiles(dos, table, state)),
                "the table can be saved");
  hiscore::HiscoreTable reloaded{};
  hiscore::HiscoreFileState reloadedState;
  hiscore::LoadHiscores(dos, reloaded, reloadedState);
  fuzz::require(!reloadedState.mainDamaged && !reloadedState.extraDamaged,
                "saved files load whole");
  fuzz::require(std::equal(table.begin() + 1, table.end(), reloaded.begin() + 1),
                "a saved table loads back the same");
  fuzz::emptyFolder(root / "save");  // the next input's files are read again, not these
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  parseAndRoundTrip({reinterpret_cast<const char*>(data), size});
  loadSaveLoad(drive().root(), {data, size});
  return 0;
}

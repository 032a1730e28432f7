// A search for animations over a drive of 10,100 folders (100 with 100 each), on the real
// clock: the walk's time is its own work only, for the player waits while it runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "flow/folder_search.hpp"
#include "flow/game.hpp"
#include "hiscore/hiscore_save.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "support/pc_config.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::game {
namespace {

namespace fs = std::filesystem;

std::string numbered(char letter, int i) {
  return std::string(1, letter) + std::to_string(i / 10) + std::to_string(i % 10);
}

// D: holds the folders and no animation, so the walk crosses all of them before C:\ANIM.
struct ManyFolders {
  ManyFolders() {
    for (int i = 0; i < 100; ++i)
      for (int j = 0; j < 100; ++j)
        fs::create_directories(root / "D" / numbered('A', i) / numbered('B', j));
    fs::create_directories(root / "C" / "ANIM");
    std::ofstream(root / "C" / "ANIM" / "KATZE.FLI") << "x";
    // A disk left alone for a while, as a player's is: the DOS layer trusts only such folders'
    // stamps and reads folders changed within the last seconds anew.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  }

  test::TempFolder folder{"wtp1-bench-search", test::TempFolder::Start::Empty};
  const fs::path root = folder.root();
};

void BM_FolderSearchOverTenThousandFolders(benchmark::State& state) {
  const ManyFolders folders;
  platform::PcConfig config = test::quietPcConfig(folders.root / "C", folders.root / "save");
  config.dos.drives['D'] = folders.root / "D";
  platform::RealClock clock;
  platform::NullAudioOutput audio;
  platform::Pc pc(clock, config, audio);
  const auto game = std::make_unique<Game>(pc, hiscore::SaveHiscores);
  game->display.SetPlanarMode();
  GameState& s = game->state;
  for (auto _ : state) {
    s.folderStack.fill("");
    s.resumeName.clear();
    s.searchDrive = 'Z';
    s.searchDepth = 0;
    s.menuItem = menu::Search;
    FolderSearch(*game);
    if (s.animFolder != "C:\\ANIM") state.SkipWithError("the walk did not reach C:\\ANIM");
  }
}
BENCHMARK(BM_FolderSearchOverTenThousandFolders)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace wtp1::game

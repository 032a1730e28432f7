/*
 * Runs FolderSearch over real temporary folders that stand for DOS drives and checks which folder
 * comes out of each call. build() lays out the trees, creates the Pc and the Game and ends in
 * fresh(), which puts the search position at its start. From then on the position lives in the
 * game state, so successive search() calls continue from one another and the expectations within a
 * test depend on their order.
 */
#include "flow/folder_search.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "hiscore/hiscore_save.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::game {
namespace {

namespace fs = std::filesystem;

class FolderSearchTest : public ::testing::Test {
 protected:
  // The Game was built on a reference to *pc_, so it is destroyed first; the other order would
  // leave it referring to a dead Pc.
  void TearDown() override {
    game_.reset();
    pc_.reset();
  }

  // Files named relative to a drive folder, e.g. {'C', "A/B/X.FLI"}; folders end with '/'.
  void build(const std::multimap<char, std::string>& files) {
    for (const auto& [drive, file] : files) {
      const fs::path p = root_ / std::string(1, drive) / file;
      if (file.back() == '/') {
        fs::create_directories(p);
      } else {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
      }
    }
    platform::PcConfig config;
    // A drive with several files is assigned the same path several times, which does no harm.
    // Letters that were not named stay out of the configuration, and that is how a test gets a
    // missing drive.
    for (const auto& [drive, file] : files)
      config.dos.drives[drive] = root_ / std::string(1, drive);
    config.dos.gameFolder = root_ / "C";
    config.dos.saveFolder = root_ / "save";
    pc_ = std::make_unique<platform::Pc>(clock_, config, audio_);
    game_ = std::make_unique<Game>(*pc_, hiscore::SaveHiscores);
    fresh(menu::Title);
  }

  // Starting at drive Z with depth 0 and an empty stack makes the next search begin at the highest
  // drive. Tests call it again after build() when they need a menu item other than Title.
  void fresh(std::int16_t kind) {
    GameState& s = game_->state;
    s.folderStack.fill("");
    s.resumeName.clear();
    s.searchDrive = 'Z';
    s.searchDepth = 0;
    s.menuItem = kind;
  }

  std::string search() {
    FolderSearch(*game_);
    return game_->state.animFolder;
  }

  // Declaration order matters here: root_ is initialised from folder_, and pc_ is constructed with
  // clock_ and audio_.
  test::TempFolder folder_{"wtp1-search", test::TempFolder::Start::Empty};
  const fs::path root_ = folder_.root();
  platform::VirtualClock clock_;
  platform::NullAudioOutput audio_;
  std::unique_ptr<platform::Pc> pc_;
  std::unique_ptr<Game> game_;
};

TEST_F(FolderSearchTest, FindsTheDeepestFolderFirstAndStepsOnToTheNext) {
  build({{'C', "A/B/ONE.FLI"}, {'C', "A/TWO.FLI"}, {'C', "A/THREE.FLI"}, {'C', "E/F/FOUR.FLI"}});
  EXPECT_EQ(search(), "C:\\A\\B");
  EXPECT_EQ(game_->state.animMask, "C:\\A\\B\\*.fli");
  EXPECT_EQ(game_->state.animCount, 1);
  EXPECT_EQ(search(), "C:\\A");
  EXPECT_EQ(game_->state.animCount, 2);
  // E and the root of C hold no animation themselves, so neither turns up as a result between A,
  // E\F and the return to A\B.
  EXPECT_EQ(search(), "C:\\E\\F");
  EXPECT_EQ(search(), "C:\\A\\B") << "around the drives to the first again";
  EXPECT_EQ(game_->state.markedNumber, 0);
  EXPECT_EQ(game_->state.listNext, 1);
}

TEST_F(FolderSearchTest, HigherDrivesComeFirstAndMissingOnesAreSkipped) {
  build({{'C', "ANIM/A.FLI"}, {'F', "X/B.FLI"}, {'D', "ROOT.FLI"}});
  EXPECT_EQ(search(), "F:\\X");
  // A drive's root keeps its one backslash, and the mask must not gain a second: "D:\*.fli", not
  // "D:\\*.fli".
  EXPECT_EQ(search(), "D:\\");
  EXPECT_EQ(game_->state.animMask, "D:\\*.fli");
  EXPECT_EQ(search(), "C:\\ANIM");
  EXPECT_EQ(search(), "F:\\X");
}

TEST_F(FolderSearchTest, FoldersWithTwoOrThreeLetterExtensionsAreNeverEntered) {
  build({{'C', "SKIP.AB/A.FLI"}, {'C', "SKIP.ABC/B.FLI"}, {'C', "TAKE.A/C.FLI"}});
  EXPECT_EQ(search(), "C:\\TAKE.A");
  EXPECT_EQ(search(), "C:\\TAKE.A") << "the only folder it may enter";
}

TEST_F(FolderSearchTest, HiddenFoldersAreNotEntered) {
  build({{'C', ".hidden/A.FLI"}, {'C', "SHOWN/B.FLI"}});
  EXPECT_EQ(search(), "C:\\SHOWN");
  EXPECT_EQ(search(), "C:\\SHOWN");
}

TEST_F(FolderSearchTest, NothingAnywhereEndsAfterOneCycleEmpty) {
  build({{'C', "A/B/"}, {'D', "NOTHING.TXT"}});
  EXPECT_EQ(search(), "");
  EXPECT_EQ(game_->state.searchDepth, 0);
  EXPECT_EQ(game_->state.animMask, "\\*.fli");
  EXPECT_EQ(search(), "") << "a further search runs the cycle again and ends";
}

// A folder that links back to itself is not a tree ten levels deep: S steps from the one real
// folder of animations to the other and back, never to D:\LOOP\LOOP\...
TEST_F(FolderSearchTest, AFolderLinkingBackToItselfIsSearchedOnce) {
  build({{'C', "GAME/"}, {'D', "A.FLI"}, {'D', "SUB/B.FLI"}});
  // Link targets are relative to the folder holding the link, so LOOP leads to D itself and SUB/UP
  // leads from SUB back up to D.
  fs::create_directory_symlink(".", root_ / "D" / "LOOP");
  fs::create_directory_symlink("..", root_ / "D" / "SUB" / "UP");
  EXPECT_EQ(search(), "D:\\SUB");
  EXPECT_EQ(search(), "D:\\");
  EXPECT_EQ(search(), "D:\\SUB") << "round again, through no copy";
}

TEST_F(FolderSearchTest, TheDepthLimitLeavesTheTenthLevelOut) {
  std::string nine = "L1/L2/L3/L4/L5/L6/L7/L8/L9/";
  build({{'C', nine + "NINE.FLI"}, {'C', nine + "L10/TEN.FLI"}});
  EXPECT_EQ(search(), "C:\\L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9");
  EXPECT_EQ(search(), "C:\\L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9")
      << "the depth-9 folder is tested once per subfolder and once more at its end";
  EXPECT_EQ(search(), "C:\\L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9");
}

TEST_F(FolderSearchTest, TheExecutableSearchGoesDownToDriveA) {
  build({{'C', "OTHER/"}, {'A', "GAMES/WTP/wtp1.exe"}});
  // With this menu item the search accepts a folder holding wtp1.exe instead of animations, and it
  // has to pass C before it reaches A.
  fresh(menu::Preview);
  EXPECT_EQ(search(), "A:\\GAMES\\WTP");
}

TEST_F(FolderSearchTest, ProgressIsShownForTheSearchFromTheSelectionScreen) {
  build({{'C', "ANIM/A.FLI"}});
  game_->display.SetPlanarMode();
  fresh(menu::Search);
  EXPECT_EQ(search(), "C:\\ANIM");
  // In planar mode four neighbouring pixels share one offset, one in each plane, so a row of 320
  // takes 80 bytes. Pixel (7, 4) is in plane 3 at offset 4 * 80 + 1 = 321.
  const auto pixel = [&](int x, int y) { return pc_->vga.plane(x & 3)[y * 80 + x / 4]; };
  EXPECT_EQ(pixel(7, 4), 240);
  EXPECT_EQ(pixel(240, 21), 255);
  EXPECT_EQ(pixel(100, 5), 247) << "the bar of background colour";
}

}  // namespace
}  // namespace wtp1::game

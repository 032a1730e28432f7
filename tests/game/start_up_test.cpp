/*
 * Runs StartUp against an emulated machine whose drives, current folder and keys the test
 * supplies. StartUp holds the test's thread until it returns or throws, so each test queues its
 * waits, screen checks and key presses on feeder_ beforehand, and they are worked off during the
 * call. The results are then read from the game state, the DOS layer and the screen mode, which
 * the fixture shares with StartUp.
 */
#include "main/start_up.hpp"

#include "game_test_support.hpp"
#include "platform/codepage.hpp"

namespace wtp1::game {
namespace {

class StartUpTest : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    file('C', "wtp1");  // the executable, which the DOS layer shows as WTP1.EXE
    file('C', "ANIM/ONE.FLI");
  }
  // Columns 15..64 of a text row (counted from 0 here), where the box stands.
  std::string textRow(int row) const {
    std::string text;
    for (const auto& cell : pc_->vga.text().row(row)) text += static_cast<char>(cell.character);
    // The cut is made while one byte is still one cell. After the conversion a frame character
    // takes three bytes, so the same positions would no longer match the columns.
    return platform::utf8FromCp437(text.substr(14, 50));
  }
  void titleShown() {
    feeder_->waitFor([this] { return pixel(7, 163) == 248 && pixel(312, 181) == 248; });
  }
  void begin() {
    // This copies the folder that is current now, so a test that starts elsewhere must change
    // folder before it calls begin().
    game_->state.startFolder = pc_->dos.currentFolder();
    titleShown();
    feeder_->key({0x30});  // B
  }
};

TEST_F(StartUpTest, InItsOwnFolderItGoesStraightToTheTitleAndFindsTheAnimations) {
  start();
  begin();
  StartUp(*game_);
  EXPECT_EQ(pc_->dos.currentFolder(), "C:\\");
  EXPECT_EQ(game_->state.animFolder, "C:\\ANIM");
  EXPECT_EQ(game_->state.menuItem, menu::Title);
  EXPECT_EQ(game_->state.soundPort, 255) << "no audio output in the test";
  EXPECT_TRUE(game_->hiscoreFiles.loaded);
}

TEST_F(StartUpTest, StartedElsewhereItSearchesTheDrivesForItsFolder) {
  file('D', "WORK/NOTES.TXT");
  start();
  pc_->dos.selectDrive('D');
  pc_->dos.changeFolder("D:\\WORK");
  // The frame's lower corner in row 13 lies below the rows compared next, so the check waits until
  // the box has reached its bottom edge.
  feeder_->waitFor([this] { return textRow(13).find("╚") != std::string::npos; });
  feeder_->check([this] {
    EXPECT_EQ(pc_->vga.mode(), platform::VideoMode::graphics640x480);
    EXPECT_EQ(textRow(10), "║ Suche und wechsele in zugehöriges Verzeichnis. ║");
    EXPECT_EQ(textRow(12), "║                Bitte warten!                   ║");
  });
  begin();
  StartUp(*game_);
  EXPECT_EQ(pc_->dos.currentFolder(), "C:\\");
  EXPECT_EQ(game_->state.startFolder, "D:\\WORK");
}

TEST_F(StartUpTest, EscDuringTheTypedTitleReturnsToTheStartFolder) {
  file('D', "WORK/NOTES.TXT");
  start();
  pc_->dos.selectDrive('D');
  pc_->dos.changeFolder("D:\\WORK");
  // Set by hand because begin() is not used here: it would wait for the title and press B.
  game_->state.startFolder = "D:\\WORK";
  feeder_->check([this] { EXPECT_EQ(pc_->vga.mode(), platform::VideoMode::graphics640x480); });
  feeder_->waitFor([this] { return pc_->vga.mode() == platform::VideoMode::graphics320x200; });
  feeder_->key(test::kEsc);  // once the opening sequence runs
  try {
    StartUp(*game_);
    FAIL() << "Esc ends the program";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
  EXPECT_EQ(pc_->dos.currentFolder(), "D:\\WORK");
  EXPECT_EQ(pc_->vga.mode(), platform::VideoMode::text80x25);
  EXPECT_FALSE(game_->hiscoreFiles.loaded);
  EXPECT_FALSE(std::filesystem::exists(root_ / "save" / "hitliste.dat"));
}

TEST_F(StartUpTest, TheTitleScreenTakesOnlyBAndEsc) {
  file('D', "MORE/TWO.FLI");
  start();
  game_->state.startFolder = "C:\\";
  titleShown();
  // The three other keys come first. If one of them ended the title screen, StartUp could return
  // with steps still queued, which done() would show.
  feeder_->keys({{0x1E}, {0x39}, test::kEnter, {0x30}});  // a, space, Enter, then b
  StartUp(*game_);
  EXPECT_TRUE(feeder_->done());
  EXPECT_EQ(game_->state.animFolder, "D:\\MORE") << "the higher drive comes first";
}

}  // namespace
}  // namespace wtp1::game

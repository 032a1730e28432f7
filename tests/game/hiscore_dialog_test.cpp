/*
 * Exercises saving and name entry with the dialogs they put up, using real files in the save
 * folder. Answers are queued in the feeder before the call, because SaveHiscores and
 * EvaluateResult wait for keys before they return. A save is made to fail by putting a plain file
 * where the save folder belongs, and removing that file lets the next save through.
 */
#include "game_test_support.hpp"
#include "hiscore/evaluation.hpp"
#include "hiscore/hiscore_save.hpp"
#include "hiscore/hiscore_screen.hpp"

namespace wtp1::hiscore {
namespace {

class HiscoreDialogTest : public test::GameFixture {
 protected:
  // start() creates pc_ and game_, so the load can come only after it. Loading matters because a
  // save before any load writes nothing and still reports success.
  void SetUp() override {
    GameFixture::SetUp();
    blankPicture("tobel.bmp");
    start();
    LoadHiscores(pc_->dos, game_->hiscores, game_->hiscoreFiles);
  }
  void blockTheSaveFolder() { std::ofstream(root_ / "save") << "a file in the folder's place"; }
};

TEST_F(HiscoreDialogTest, ADriveThatIsNotReadyAsksNToRetryAndAnyOtherKeyGivesUp) {
  blockTheSaveFolder();
  feeder_->key({0x31});  // n
  EXPECT_EQ(SaveHiscores(*game_), game::SaveAnswer::TryAgain);
  EXPECT_EQ(game_->state.lastSound, 7);
  EXPECT_EQ(pixel(7, 135), 255) << "the raised frame";
  EXPECT_EQ(pixel(304, 184), 240);
  feeder_->key(test::kEnter);
  EXPECT_EQ(SaveHiscores(*game_), game::SaveAnswer::GoOn);
  // No key is queued for the next call: once the folder can be made, the save finishes without a
  // dialog.
  std::filesystem::remove(root_ / "save");
  EXPECT_EQ(SaveHiscores(*game_), game::SaveAnswer::Saved);  // the drive is back
  EXPECT_TRUE(std::filesystem::exists(root_ / "save" / "hitliste.dat"));
}

TEST_F(HiscoreDialogTest, AClosedWindowGivesUpWithoutAsking) {
  blockTheSaveFolder();
  // No key is queued here either, so the call has to come back without waiting for an answer.
  game_->closing = true;
  EXPECT_EQ(SaveHiscores(*game_), game::SaveAnswer::GoOn);
  EXPECT_NE(game_->state.lastSound, 7);
}

TEST_F(HiscoreDialogTest, EscInTheNameEntryEndsTheProgramWithoutTheResult) {
  blankPicture("kaktus.bmp");
  game_->state.gridIndex = 1;
  game_->play.clockSeconds = 30;
  test::typeText(*feeder_, "eve");
  feeder_->key(test::kEsc);
  try {
    hiscore::EvaluateResult(*game_);
    FAIL() << "Esc ends the program";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
  // Grid 1 of the first variant has base 8, so its best place is entry 9; zero seconds there means
  // the place was not taken.
  EXPECT_EQ(game_->hiscores[9].seconds, 0);
  std::ifstream saved(root_ / "save" / "hitliste.dat", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("eve"), std::string::npos);
  // Finding no "eve" would also be true of a missing file. The 176 lines show that the list really
  // was written.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 176) << "the table was saved without it";
}

// The place is saved once the name is entered, without a word when that fails: a later save
// still takes it along.
TEST_F(HiscoreDialogTest, APlaceTakenIsSavedAtOnceAndAFailureThenShowsNothing) {
  blankPicture("kaktus.bmp");
  game_->state.gridIndex = 1;
  // The keys follow the order of the screens: the name, Enter to accept it, then one key to leave
  // the list that appears.
  const auto evaluate = [this](const char* name, std::uint8_t seconds) {
    game_->play.clockSeconds = seconds;
    test::typeText(*feeder_, name);
    feeder_->key(test::kEnter);
    feeder_->key(test::kBackspace);  // any key on the list
    hiscore::EvaluateResult(*game_);
    EXPECT_EQ(game_->state.lastSound, 3) << name << ": the praise came last, no dialog";
  };
  const auto saved = [this] {
    std::ifstream in(root_ / "save" / "hitliste.dat", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  evaluate("eve", 30);
  EXPECT_NE(saved().find("\"eve\",30\r\n"), std::string::npos) << "saved before the exit";
  // The folder must go first, since a file cannot be created under the name of an existing
  // directory.
  std::filesystem::remove_all(root_ / "save");
  blockTheSaveFolder();
  evaluate("max", 40);
  EXPECT_EQ(game_->hiscores[10], (HiscoreEntry{"max", 40}));
  std::filesystem::remove(root_ / "save");
  evaluate("ute", 50);
  // The file written for "eve" was deleted with the folder, so all three places here come from the
  // game's memory, sorted by time within the block.
  EXPECT_NE(saved().find("\"eve\",30\r\n\"max\",40\r\n\"ute\",50\r\n"), std::string::npos)
      << "every place the run took is in the file";
}

}  // namespace
}  // namespace wtp1::hiscore

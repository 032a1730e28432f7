// Whole games through the real executable on the headless host: from the opening sequence to the
// exit, with the files left behind checked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flow/random.hpp"
#include "host/png_support.hpp"
#include "host/whole_game_support.hpp"
#include "main/shuffle.hpp"
#include "soak/solver.hpp"
#include "support/fixtures.hpp"

namespace wtp1::host {
namespace {

namespace fs = std::filesystem;

TEST_F(WholeGameTest, AVariantBGameMovesOneTileFromNeighbourToNeighbour) {
  // Worked out before the game runs, from the same seed, so an unsolvable start fails here and not
  // as a puzzling script error.
  const std::string moves = solveVariantB();
  ASSERT_FALSE(moves.empty()) << "the seed gives a start that variant B can solve";
  const std::string script = toB9Game() + moves + enterNameAndLeave("Bea");
  ASSERT_EQ(play(script), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
  const std::vector<std::string> lines = hiscoreLines();
  ASSERT_EQ(lines.size(), 176u);
  // Variant B with 9 pieces: the block from entry 97 on.
  EXPECT_EQ(lines[96].rfind("\"Bea\",", 0), 0u) << lines[96];
  EXPECT_EQ(lines[8], "\"\xFB\",0\r");
}

// A first tile with which the seed's variant B game can never be won, carried a step, is put
// down with the right button or Backspace; another tile taken up then wins the game.
TEST_F(WholeGameTest, AVariantBTileThatCannotWinIsPutDownAndAnotherOneWins) {
  game::Random random(kSeed);
  std::array<std::int16_t, game::kMaxPieces> shuffled{};
  game::ShuffleTiles(9, shuffled, random);
  std::vector<int> board(shuffled.begin(), shuffled.begin() + 9);
  const soak::GridShape grid{3, 3};
  // Looks for the first slot whose tile, once taken up, cannot bring the board home by any
  // carrying.
  int hopeless = 0;
  while (hopeless < 9 && soak::solvableCarrying(grid, board, hopeless)) ++hopeless;
  ASSERT_LT(hopeless, 9) << "the seed's start has a tile that cannot win";
  // A horizontal neighbour in the same row: to the right, or to the left from the last column.
  // Slot 4 steps to 5, slot 2 steps to 1.
  const int step = hopeless % 3 < 2 ? hopeless + 1 : hopeless - 1;
  // Repeats on the local board what the clicks on the two slots do in the game. The winning moves
  // must be sought from the board after this step, not from the shuffled start.
  std::swap(board[static_cast<std::size_t>(hopeless)], board[static_cast<std::size_t>(step)]);
  int taken = 0;
  // The loop leaves in here the moves of the first tile that has any, which belong to the slot in
  // taken.
  std::vector<int> moves;
  while (taken < 9 && (moves = soak::carryMoves(grid, board, taken)).empty()) ++taken;
  ASSERT_LT(taken, 9);

  for (const char* putDown : {"click right\nwait 2\n", "key Backspace\nwait 2\n"}) {
    SCOPED_TRACE(putDown);
    fs::remove_all(save());
    std::string script =
        toB9Game() + clickSlot(hopeless) + clickSlot(step) + putDown + clickSlot(taken);
    // Both passes replay the same moves, because the seed gives the same board each time and only
    // the way of putting the tile down differs.
    for (const int to : moves) script += clickSlot(to);
    script += enterNameAndLeave("Bea");
    ASSERT_EQ(play(script), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
    const std::vector<std::string> lines = hiscoreLines();
    ASSERT_EQ(lines.size(), 176u);
    EXPECT_EQ(lines[96].rfind("\"Bea\",", 0), 0u) << lines[96];
  }
}

TEST_F(WholeGameTest, MenuPauseAndNumberHelpDuringAGame) {
  // The script opens and leaves the menu, the pause and the number help in turn, with a snap in
  // each. Each must be closed again before the next key, and the last Esc ends the run so that
  // play() can return 0.
  std::string script = toA9Game();
  script +=
      "wait 20\nsnap play\nkey F1\nwait 10\nsnap menu\nkey Enter\nwait 10\n"
      "key Shift+P\nwait 10\nsnap pause\nkey Space\nwait 5\nkey Shift+H\nwait 10\nsnap numbers\n"
      "key Space\nwait 5\nkey Esc\nwait 200\n";
  ASSERT_EQ(play(script), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
  const auto play = test::readIndexedPng(dir_ / "caps/play.png");
  const auto menu = test::readIndexedPng(dir_ / "caps/menu.png");
  const auto pause = test::readIndexedPng(dir_ / "caps/pause.png");
  const auto numbers = test::readIndexedPng(dir_ / "caps/numbers.png");
  EXPECT_TRUE(statusBoxDrawn(play));
  EXPECT_TRUE(statusBoxDrawn(pause));
  // In-game menu: the half-size picture's frame at x 8..173, y 46.
  for (int x = 8; x <= 173; ++x) ASSERT_EQ(menu.at(x, 46), menu.at(8, 46)) << x;
  // The status box is there in both pictures, so this comparison is what shows that the pause
  // changed the screen.
  EXPECT_NE(pause.pixels, play.pixels);
  // Number help: the first slot's number "1" at 8 pixels right, 3 rows down of its corner.
  bool digit = false;
  // The cell is 8 by 16 pixels from (12, 13), which is the slot's corner (4, 10) plus (8, 3). One
  // pixel in the colour found at that corner is enough.
  for (int y = 13; y < 29; ++y)
    for (int x = 12; x < 20; ++x) digit = digit || numbers.at(x, y) == numbers.at(4, 10);
  EXPECT_TRUE(digit);
}

TEST_F(WholeGameTest, TheSearchStepsToTheNextAnimationFolderOnAnotherDrive) {
  WTP1_SKIP_WITHOUT_FIXTURES();
  const std::string fixtures = test::fixtureFliFolder().string();
  std::string script =
      "wait 200\nkey B\nwait 40\nsnap first\nkey S\nwait 40\nsnap second\n"
      "key S\nwait 40\nsnap third\nkey Esc\nwait 200\n";
  // The fixture folder becomes drive D, which gives the search a second place to find animations.
  ASSERT_EQ(play(script, "--drive D=" + fixtures), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
  const auto first = test::readIndexedPng(dir_ / "caps/first.png");
  const auto second = test::readIndexedPng(dir_ / "caps/second.png");
  const auto third = test::readIndexedPng(dir_ / "caps/third.png");
  // Cuts out rows 5 to 20, 16 rows of 320 pixels, so that only the title text is compared and not
  // the rest of the picture.
  const auto titleRow = [](const test::IndexedPng& p) {
    return std::vector<std::uint8_t>(p.pixels.begin() + 5 * 320, p.pixels.begin() + 21 * 320);
  };
  EXPECT_NE(titleRow(first), titleRow(second)) << "D:\\ first, then C:\\ANIM";
  EXPECT_EQ(titleRow(first), titleRow(third)) << "and around to D:\\ again";
}

TEST_F(WholeGameTest, AVariantAGameFromTheTitleToTheHiscoreFile) {
  std::string script = toA9Game();
  script += "snap play\n";
  script += solveVariantA();
  // The same steps and waits as enterNameAndLeave(), written out here to take a snap on each
  // screen in between.
  script +=
      "wait 20\nsnap solution\nkey Enter\nwait 60\nsnap name\ntype Tester\nwait 3\nkey Enter\n"
      "wait 30\nsnap list\nkey Space\nwait 60\nsnap select\nkey Esc\nwait 200\n";
  ASSERT_EQ(play(script), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
  const std::vector<std::string> lines = hiscoreLines();
  ASSERT_EQ(lines.size(), 176u);
  for (int i = 0; i < 176; ++i) {
    // The winner's line is checked on its own below; all the others must still be empty, so the
    // result went into one place only.
    if (i == 8) continue;
    EXPECT_EQ(lines[i], "\"\xFB\",0\r") << "line " << i + 1;
  }
  // Variant A with 9 pieces is the block from entry 9 on: rank 1 is line 9.
  ASSERT_EQ(lines[8].rfind("\"Tester\",", 0), 0u) << lines[8];
  // The prefix "Tester", with its quotes and comma is 9 characters long, so the number starts at
  // index 9. std::stoi stops at the CR that std::getline left.
  const int seconds = std::stoi(lines[8].substr(9));
  EXPECT_GT(seconds, 0);
  EXPECT_LT(seconds, 120);
  for (const char* snap : {"play", "solution", "name", "list", "select"}) {
    EXPECT_TRUE(fs::exists(dir_ / "caps" / (std::string(snap) + ".png"))) << snap;
  }
}

TEST_F(WholeGameTest, AGameThatRunsIntoTheTimeLimitIsNotEvaluated) {
  // 99 clock minutes of 16 ticks a second, and a little more.
  std::string script = toA9Game() +
                       "wait 95100\nsnap timeover\nkey Enter\nwait 60\nsnap after\n"
                       "key Esc\nwait 200\n";
  // The limit is 99 * 60 * 16 = 95040 ticks; waiting 95100 leaves 60 ticks for the message to
  // appear before the snap.
  ASSERT_EQ(play(script), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
  const test::IndexedPng over = test::readIndexedPng(dir_ / "caps/timeover.png");
  // The first time-over line starts at x 24, y 60: some of its pixels are lit.
  bool text = false;
  // Pixel (2, 2) serves as the background colour; any pixel in the text's 16 rows that differs
  // from it counts as lit.
  for (int x = 24; x < 300; ++x)
    for (int y = 60; y < 76; ++y) text = text || over.at(x, y) != over.at(2, 2);
  EXPECT_TRUE(text);
  const std::vector<std::string> lines = hiscoreLines();
  ASSERT_EQ(lines.size(), 176u);
  // The file is still written in full, but the game that timed out leaves no entry in it.
  for (const std::string& line : lines) EXPECT_EQ(line, "\"\xFB\",0\r");
}

TEST_F(WholeGameTest, ClosingTheWindowEndsTheNormalWayWithTheHiscoresSaved) {
  struct Case {
    const char* what;
    std::string script;
  };
  // The scripts stop at quit, with no keys after it, so the exit code 0 and the hiscore file can
  // only come from the closing itself.
  for (const Case& c :
       {Case{"on the title screen", "wait 200\nquit\n"},
        Case{"in the selection", "wait 200\nkey B\nwait 40\nquit\n"},
        Case{"during the goodbye", "wait 200\nkey B\nwait 40\nkey Esc\nwait 5\nquit\n"},
        Case{"during a game", toA9Game() + "wait 20\nquit\n"}}) {
    SCOPED_TRACE(c.what);
    // Each case starts without a hiscore file, so the 176 lines counted below were written by its
    // own run.
    fs::remove_all(dir_ / "save");
    EXPECT_EQ(play(c.script), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
    EXPECT_EQ(hiscoreLines().size(), 176u);
  }
}

// In German, and in English with --lang en.
TEST_F(WholeGameTest, ErrorScreensEndWithCodeOne) {
  struct Case {
    const char* what;
    std::string options;
    const char* message;
    const char* prompt;
    std::size_t numberByte;  // the sign's column 29 of the screen: ü takes two bytes of UTF-8
    const char* number;
  };
  fs::create_directories(dir_ / "empty");
  const std::string noOwnFolder = "--drive C=" + (dir_ / "empty").string();
  const char* const german =
      "Bitte eine Taste dr\xC3\xBC"
      "cken.";
  const char* const english = "Please press a key.";
  const std::vector<Case> cases = {
      {"no mouse driver", "--no-mouse", "Kein Maustreiber installiert!", german, 29, " 0"},
      {"no own folder on any drive", noOwnFolder, "M\xC3\xB6glicher Fehler im Programm.", german,
       29, " 71"},  // the missing drives below C:
      {"no mouse driver, English", "--no-mouse --lang en", "No mouse driver installed!", english,
       28, " 0"},
      {"no own folder, English", noOwnFolder + " --lang en", "Possibly an error in the program.",
       english, 28, " 71"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "caps");
    EXPECT_EQ(play("wait 400\nsnap error\nkey Space\nwait 100\n", c.options), 1)
        << readText(dir_ / "out.txt");
    const std::string screen = readText(dir_ / "caps/error.txt");
    std::istringstream rows(screen);
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 12u) << screen;
    EXPECT_EQ(lines[9], c.message);
    const std::string prompt = c.prompt;
    EXPECT_EQ(lines[11].substr(0, prompt.size()), prompt);
    EXPECT_EQ(lines[11].substr(c.numberByte, std::string(c.number).size()), c.number) << lines[11];
    EXPECT_FALSE(fs::exists(dir_ / "save" / "hitliste.dat"));
  }
}

// A solved game of variant A with 9 pieces up to its list, with NAME entered: the place is taken.
std::string toTheListWith(const std::string& name) {
  return toA9Game() + solveVariantA() + "wait 20\nkey Enter\nwait 60\ntype " + name +
         "\nwait 3\nkey Enter\nwait 30\n";
}

bool holdsPlaceOf(const std::vector<std::string>& lines, const std::string& name) {
  return std::any_of(lines.begin() + 8, lines.begin() + 16, [&name](const std::string& line) {
    return line.rfind("\"" + name + "\",", 0) == 0;
  });
}

// The place is saved as soon as the name is entered: a kill while the list shows keeps it, on
// the first visit (no hiscore file yet) and on a later one (a file with a place of its own).
TEST_F(WholeGameTest, APlaceWonSurvivesAKillWhileTheListShows) {
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "a later visit" : "the first visit");
    fs::remove_all(save());
    if (later) writeText(save() / "hitliste.dat", hiscoreFile({{97, {"Anna", 75}}}));
    const std::string name = later ? "laterKill" : "firstKill";
    const pid_t game = start(toTheListWith("Kim") + "snap list\nwait 2000000\n", name);
    ASSERT_GT(game, 0);
    const bool listed = appears(dir_ / (name + "-caps") / "list.png", std::chrono::seconds(60));
    ::kill(game, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(game, &status, 0), game);
    ASSERT_TRUE(listed) << readText(dir_ / (name + ".out"));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed";
    const std::vector<std::string> lines = hiscoreLines();
    ASSERT_EQ(lines.size(), 176u);
    EXPECT_EQ(lines[8].rfind("\"Kim\",", 0), 0u) << lines[8];
    if (later) {
      EXPECT_EQ(lines[96], "\"Anna\",75\r");
    }
  }
}

// Two games on one save folder, each winning a place in the same list and saving at the same
// moments (after the name entry and on the way out): both places are kept, whichever game saves
// first, and neither file is left damaged.
TEST_F(WholeGameTest, TwoGamesSavingAtOnceIntoOneFolderLoseNoPlace) {
  constexpr int kTries = 15;
  int lost = 0;
  for (int t = 0; t < kTries; ++t) {
    SCOPED_TRACE("try " + std::to_string(t + 1));
    fs::remove_all(save());
    const std::string leave = "key Space\nwait 60\nkey Esc\nwait 200\n";
    const pid_t anna = start(toTheListWith("Anna") + leave, "anna");
    const pid_t bert = start(toTheListWith("Bert") + leave, "bert");
    EXPECT_EQ(finish(anna), 0) << readText(dir_ / "anna.out");
    EXPECT_EQ(finish(bert), 0) << readText(dir_ / "bert.out");
    const std::vector<std::string> lines = hiscoreLines();
    EXPECT_EQ(lines.size(), 176u);
    if (lines.size() != 176u) {
      lost += 2;
      continue;
    }
    const int kept = int{holdsPlaceOf(lines, "Anna")} + int{holdsPlaceOf(lines, "Bert")};
    lost += 2 - kept;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kEmptyPlaceLine), 174);
    const std::string extra = readText(save() / "hitlb48.dat");
    EXPECT_EQ(std::count(extra.begin(), extra.end(), '\n'), 8);
  }
  EXPECT_EQ(lost, 0) << "places lost in " << kTries << " tries";
}

}  // namespace
}  // namespace wtp1::host

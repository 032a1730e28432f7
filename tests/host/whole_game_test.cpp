// Whole games through the real executable on the headless host: from the opening sequence to the
// exit, with the files left behind checked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <vector>

#include "host/png_support.hpp"
#include "host/solving_swaps.hpp"
#include "main/random.hpp"
#include "main/shuffle.hpp"

namespace wtp1::host {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 4711;

class WholeGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("wtp1-whole-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (std::getenv("WTP1_KEEP_TEST_FILES") == nullptr) fs::remove_all(dir_);
  }

  int play(const std::string& script, const std::string& options = "") {
    std::ofstream(dir_ / "script.txt") << script;
    const std::string command =
        std::string(WTP1_GAME_DIR) + "/wtp1 --headless --seed " + std::to_string(kSeed) + " " +
        options + " --script " + (dir_ / "script.txt").string() + " --capture " +
        (dir_ / "caps").string() + " --save-dir " + (dir_ / "save").string() + " > " +
        (dir_ / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> hiscoreLines() const {
    std::ifstream in(dir_ / "save" / "hitliste.dat", std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
};

// From the title to the set-up page of the first animation.
std::string toSetUpPage() {
  return "wait 200\nkey B\nwait 30\nkey P\nwait 3\nkey 1\nwait 3\nkey Enter\nwait 30\n";
}

// On the set-up page: 9 pieces (16 becomes 18, then 9) and the start.
std::string nineAndStart() {
  return "key Enter\nwait 3\nkey Enter\nwait 3\nkey Down\nwait 3\nkey Down\nwait 3\nkey Down\n"
         "wait 3\nkey Enter\nwait 10\n";
}

std::string toA9Game() {
  return toSetUpPage() + nineAndStart();
}

std::string toB9Game() {
  return toSetUpPage() + "key Up\nwait 3\nkey Enter\nwait 3\nkey Down\nwait 3\n" + nineAndStart();
}

std::string clickSlot(int slot) {
  const int x = 4 + (slot % 3) * 104 + 52;
  const int y = 10 + (slot / 3) * 60 + 30;
  return "mouse " + std::to_string(x) + " " + std::to_string(y) + "\nwait 1\nclick left\nwait 2\n";
}

std::string solveVariantA() {
  std::string script;
  for (const test::SlotSwap& swap : test::SolvingSwaps(kSeed, 9)) {
    script += clickSlot(swap.first) + clickSlot(swap.second);
  }
  return script;
}

// Variant B carries one tile from neighbour to neighbour: a breadth-first search over the
// arrangements finds the moves of a tile that can put everything home.
std::string solveVariantB() {
  game::Random random(kSeed);
  std::array<std::int16_t, game::kMaxPieces> shuffled{};
  game::ShuffleTiles(9, shuffled, random);
  using Board = std::array<std::int8_t, 9>;
  Board start{};
  for (int i = 0; i < 9; ++i) start[i] = static_cast<std::int8_t>(shuffled[i]);
  Board solved{};
  std::iota(solved.begin(), solved.end(), 0);
  for (int carried = 0; carried < 9; ++carried) {
    std::map<Board, Board> from{{start, start}};
    std::deque<Board> queue{start};
    while (!queue.empty() && !from.count(solved)) {
      const Board b = queue.front();
      queue.pop_front();
      const int at = static_cast<int>(std::find(b.begin(), b.end(), carried) - b.begin());
      for (const int d : {-3, 3, -1, 1}) {
        const int to = at + d;
        if (to < 0 || to > 8 || ((d == 1 || d == -1) && to / 3 != at / 3)) continue;
        Board next = b;
        std::swap(next[at], next[to]);
        if (from.emplace(next, b).second) queue.push_back(next);
      }
    }
    if (!from.count(solved)) continue;
    std::vector<Board> path{solved};
    while (path.back() != start) path.push_back(from[path.back()]);
    std::reverse(path.begin(), path.end());
    std::string script;
    for (const Board& b : path) {
      script += clickSlot(static_cast<int>(std::find(b.begin(), b.end(), carried) - b.begin()));
    }
    return script;
  }
  return {};
}

TEST_F(WholeGameTest, AVariantBGameMovesOneTileFromNeighbourToNeighbour) {
  const std::string moves = solveVariantB();
  ASSERT_FALSE(moves.empty()) << "the seed gives a start that variant B can solve";
  std::string script = toB9Game() + moves;
  script +=
      "wait 20\nkey Enter\nwait 60\ntype Bea\nwait 3\nkey Enter\nwait 30\nkey Space\n"
      "wait 60\nkey Esc\nwait 200\n";
  ASSERT_EQ(play(script), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
  const std::vector<std::string> lines = hiscoreLines();
  ASSERT_EQ(lines.size(), 176u);
  // Variant B with 9 pieces: the block from entry 97 on.
  EXPECT_EQ(lines[96].rfind("\"Bea\",", 0), 0u) << lines[96];
  EXPECT_EQ(lines[8], "\"\xFB\",0\r");
}

TEST_F(WholeGameTest, MenuPauseAndNumberHelpDuringAGame) {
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
  // The status box's outline: its top row x 260..307 at y 165 is one colour in play and pause.
  const auto boxDrawn = [](const test::IndexedPng& p) {
    for (int x = 260; x <= 307; ++x) {
      if (p.at(x, 165) != p.at(260, 165) || p.at(x, 184) != p.at(260, 165)) return false;
    }
    return p.at(259, 175) == p.at(260, 165) && p.at(308, 175) == p.at(260, 165);
  };
  EXPECT_TRUE(boxDrawn(play));
  EXPECT_TRUE(boxDrawn(pause));
  // In-game menu: the half-size picture's frame at x 8..173, y 46.
  for (int x = 8; x <= 173; ++x) ASSERT_EQ(menu.at(x, 46), menu.at(8, 46)) << x;
  EXPECT_NE(pause.pixels, play.pixels);
  // Number help: the first slot's number "1" at 8 pixels right, 3 rows down of its corner.
  bool digit = false;
  for (int y = 13; y < 29; ++y)
    for (int x = 12; x < 20; ++x) digit = digit || numbers.at(x, y) == numbers.at(4, 10);
  EXPECT_TRUE(digit);
}

TEST_F(WholeGameTest, TheSearchStepsToTheNextAnimationFolderOnAnotherDrive) {
  const std::string fixtures = std::string(WTP1_FIXTURES_DIR) + "/fli";
  std::string script =
      "wait 200\nkey B\nwait 40\nsnap first\nkey S\nwait 40\nsnap second\n"
      "key S\nwait 40\nsnap third\nkey Esc\nwait 200\n";
  ASSERT_EQ(play(script, "--drive D=" + fixtures), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
  const auto first = test::readIndexedPng(dir_ / "caps/first.png");
  const auto second = test::readIndexedPng(dir_ / "caps/second.png");
  const auto third = test::readIndexedPng(dir_ / "caps/third.png");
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
  script +=
      "wait 20\nsnap solution\nkey Enter\nwait 60\nsnap name\ntype Tester\nwait 3\nkey Enter\n"
      "wait 30\nsnap list\nkey Space\nwait 60\nsnap select\nkey Esc\nwait 200\n";
  ASSERT_EQ(play(script), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
  const std::vector<std::string> lines = hiscoreLines();
  ASSERT_EQ(lines.size(), 176u);
  for (int i = 0; i < 176; ++i) {
    if (i == 8) continue;
    EXPECT_EQ(lines[i], "\"\xFB\",0\r") << "line " << i + 1;
  }
  // Variant A with 9 pieces is the block from entry 9 on: rank 1 is line 9.
  ASSERT_EQ(lines[8].rfind("\"Tester\",", 0), 0u) << lines[8];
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
  ASSERT_EQ(play(script), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
  const test::IndexedPng over = test::readIndexedPng(dir_ / "caps/timeover.png");
  // The first time-over line starts at x 24, y 60: some of its pixels are lit.
  bool text = false;
  for (int x = 24; x < 300; ++x)
    for (int y = 60; y < 76; ++y) text = text || over.at(x, y) != over.at(2, 2);
  EXPECT_TRUE(text);
  const std::vector<std::string> lines = hiscoreLines();
  ASSERT_EQ(lines.size(), 176u);
  for (const std::string& line : lines) EXPECT_EQ(line, "\"\xFB\",0\r");
}

TEST_F(WholeGameTest, ClosingTheWindowEndsTheNormalWayWithTheHiscoresSaved) {
  struct Case {
    const char* what;
    std::string script;
  };
  for (const Case& c :
       {Case{"on the title screen", "wait 200\nquit\n"},
        Case{"in the selection", "wait 200\nkey B\nwait 40\nquit\n"},
        Case{"during the goodbye", "wait 200\nkey B\nwait 40\nkey Esc\nwait 5\nquit\n"},
        Case{"during a game", toA9Game() + "wait 20\nquit\n"}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "save");
    EXPECT_EQ(play(c.script), 0) << std::ifstream(dir_ / "out.txt").rdbuf();
    EXPECT_EQ(hiscoreLines().size(), 176u);
  }
}

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(WholeGameTest, ErrorScreensEndWithCodeOne) {
  struct Case {
    const char* what;
    std::string options;
    const char* message;
    const char* number;
  };
  fs::create_directories(dir_ / "empty");
  const std::vector<Case> cases = {
      {"no mouse driver", "--no-mouse", "Kein Maustreiber installiert!", " 0"},
      {"no own folder on any drive", "--drive C=" + (dir_ / "empty").string(),
       "M\xC3\xB6glicher Fehler im Programm.", " 71"},  // the missing drives below C:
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
    const std::string prompt =
        "Bitte eine Taste dr\xC3\xBC"
        "cken.";
    EXPECT_EQ(lines[11].substr(0, prompt.size()), prompt);
    // Column 29 of the screen (the sign), byte 29 of the line: the ü takes two bytes.
    EXPECT_EQ(lines[11].substr(29, std::string(c.number).size()), c.number) << lines[11];
    EXPECT_FALSE(fs::exists(dir_ / "save" / "hitliste.dat"));
  }
}

}  // namespace
}  // namespace wtp1::host

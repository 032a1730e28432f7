// Whole games through the real executable on the headless host: from the opening sequence to the
// exit, with the files left behind checked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <vector>

#include "host/png_support.hpp"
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
    const std::string command = std::string(WTP1_GAME_DIR) + "/wtp1 --headless --seed " +
                                std::to_string(kSeed) + " " + options + " --script " + (dir_ / "script.txt").string() +
                                " --capture " + (dir_ / "caps").string() + " --save-dir " +
                                (dir_ / "save").string() + " > " + (dir_ / "out.txt").string() + " 2>&1";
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

// From the title to the set-up page of the first animation, then 9 pieces and the start.
std::string toA9Game() {
  return "wait 200\nkey B\nwait 30\nkey P\nwait 3\nkey 1\nwait 3\nkey Enter\nwait 30\n"
         "key Enter\nwait 3\nkey Enter\nwait 3\nkey Down\nwait 3\nkey Down\nwait 3\nkey Down\n"
         "wait 3\nkey Enter\nwait 10\n";
}

std::string clickSlot(int slot) {
  const int x = 4 + (slot % 3) * 104 + 52;
  const int y = 10 + (slot / 3) * 60 + 30;
  return "mouse " + std::to_string(x) + " " + std::to_string(y) + "\nwait 1\nclick left\nwait 2\n";
}

// The swaps that put every tile home, chosen as the player would.
std::string solveVariantA() {
  game::Random random(kSeed);
  std::array<std::int16_t, game::kMaxPieces> perm{};
  game::ShuffleTiles(9, perm, random);
  std::string script;
  for (int i = 0; i < 9; ++i) {
    if (perm[i] == i) continue;
    int j = i + 1;
    while (perm[j] != i) ++j;
    script += clickSlot(i) + clickSlot(j);
    std::swap(perm[i], perm[j]);
  }
  return script;
}

TEST_F(WholeGameTest, AVariantAGameFromTheTitleToTheHiscoreFile) {
  std::string script = toA9Game();
  script += "snap play\n";
  script += solveVariantA();
  script += "wait 20\nsnap solution\nkey Enter\nwait 60\nsnap name\ntype Tester\nwait 3\nkey Enter\n"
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
  std::string script = toA9Game() + "wait 95100\nsnap timeover\nkey Enter\nwait 60\nsnap after\n"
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
    const std::string prompt = "Bitte eine Taste dr\xC3\xBC" "cken.";
    EXPECT_EQ(lines[11].substr(0, prompt.size()), prompt);
    // Column 29 of the screen (the sign), byte 29 of the line: the ü takes two bytes.
    EXPECT_EQ(lines[11].substr(29, std::string(c.number).size()), c.number) << lines[11];
    EXPECT_FALSE(fs::exists(dir_ / "save" / "hitliste.dat"));
  }
}

}  // namespace
}  // namespace wtp1::host

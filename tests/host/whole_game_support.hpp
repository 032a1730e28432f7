#pragma once
// Whole games through the real executable on the headless host: the fixture that runs them, the
// script pieces that lead through the game's screens, and readers for what a run leaves behind.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/png_support.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::host {

inline constexpr std::uint32_t kSeed = 4711;
// A line of an empty place as std::getline leaves it: the CR stays.
inline constexpr const char* kEmptyPlaceLine = "\"\xFB\",0\r";

class WholeGameTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Runs the game with the script; the exit code, or -1 when it did not exit by itself.
  int play(const std::string& script, const std::string& options = "");
  // Starts the game with the script without waiting for it, as run NAME: its script, captures
  // and output are NAME.txt, NAME-caps/ and NAME.out; its save folder is save().
  pid_t start(const std::string& script, const std::string& name);
  // Waits for a started game: its exit code, or -1 when it did not exit by itself.
  static int finish(pid_t game);
  std::vector<std::string> hiscoreLines() const;
  std::string output() const;
  bool captured(const std::string& name) const;
  test::IndexedPng capture(const std::string& name) const;

  const std::filesystem::path& save() const { return saveDir_; }

  // Named after the test, to be found when kept.
  test::TempFolder folder_{
      "wtp1-whole-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()),
      test::TempFolder::Start::Empty};
  const std::filesystem::path dir_ = folder_.root();
  std::filesystem::path saveDir_ = dir_ / "save";  // the run's --save-dir, unless a test moves it
};

std::string readText(const std::filesystem::path& file);
// Whether the file is there within the time.
bool appears(const std::filesystem::path& file, std::chrono::milliseconds within);
void writeText(const std::filesystem::path& file, const std::string& text);

// A hiscore file of 176 lines: the numbered lines (1..176) as given, every other an empty place.
std::string hiscoreFile(const std::map<int, std::pair<std::string, int>>& places,
                        const char* lineEnd = "\r\n");

// --- script pieces -------------------------------------------------------------------------

// From the start to the selection screen.
std::string toSelection();
// From the title to the set-up page of the first animation.
std::string toSetUpPage();
// On the set-up page: 9 pieces (16 becomes 18, then 9) and the start.
std::string nineAndStart();
std::string toA9Game();
std::string toB9Game();
// The key pressed `times` times, one frame apart.
std::string keys(const std::string& key, int times);
std::string clickSlot(int slot);
// The swaps that put every tile of the seed's variant A game home.
std::string solveVariantA();
// The moves of one carried tile that put every tile of the seed's variant B game home.
std::string solveVariantB();
// After the last move of a solved game: on through the solution, NAME typed into the name
// entry, on through the hiscore list, and Esc on the selection screen.
std::string enterNameAndLeave(const std::string& name);

// --- reading captures ----------------------------------------------------------------------

// The text drawn from (x, y) in one of the colours, 8 pixels a character, in UTF-8: each cell
// is read as the glyph of the character set (16 or 14 rows) that its pixels of those colours
// match best, '?' when none matches closely.
std::string screenText(const test::IndexedPng& p, int x, int y, int count,
                       std::initializer_list<std::uint8_t> colours, int rows = 16);

// The colour of the engine's frames and texts, read from the puzzle menu's picture frame.
std::uint8_t menuColour(const test::IndexedPng& p);
// The selection screen with the menu line's item at x highlighted.
bool selectionHighlights(const test::IndexedPng& p, int x, const std::string& item);
// The status box of the puzzle in the engine's colour.
bool statusBoxDrawn(const test::IndexedPng& p);
// The clock in the status box, "mm:ss".
std::string clockShown(const test::IndexedPng& p);

}  // namespace wtp1::host

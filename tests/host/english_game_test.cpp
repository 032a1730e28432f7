// A whole game in English through the real executable: every screen a player meets on the way,
// read back from its capture in the game's character sets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/whole_game_support.hpp"

namespace wtp1::host {
namespace {

namespace fs = std::filesystem;

// Handed to play() beside the script, so the run's language comes from the option and not from the
// locale of the machine running the tests.
constexpr const char* kEnglish = "--lang en";

TEST_F(WholeGameTest, AWholeGameInEnglish) {
  std::string script = "wait 200\nsnap en_title\nkey B\nwait 40\nsnap en_selection\n";
  // Two Down presses lead from the first help page to the third; the captures are checked against
  // "Page 1 of 7" and "Page 3 of 7" below.
  script += "key H\nwait 30\nsnap en_help1\nkey Down\nwait 10\nkey Down\nwait 10\nsnap en_help3\n";
  script += "key 0\nwait 30\nkey P\nwait 3\nkey 1\nwait 3\nkey Enter\nwait 30\nsnap en_setup\n";
  // The solution capture comes right after these helpers' keys, so the steps that follow count on
  // the puzzle being solved by then.
  script += nineAndStart() + solveVariantA();
  script +=
      "wait 20\nsnap en_solution\nkey Enter\nwait 60\nsnap en_name\ntype Tester\nwait 3\n"
      "key Enter\nwait 30\nsnap en_list\nkey Space\nwait 60\nkey Esc\nwait 200\n";
  // Asserted before a capture is read: after a failed run the pictures may be missing, and the
  // program's own output tells more.
  ASSERT_EQ(play(script, kEnglish), 0) << readText(dir_ / "out.txt");

  const test::IndexedPng title = capture("en_title");
  EXPECT_EQ(screenText(title, 92, 40, 16, {248}), "Animation player");
  // The first letters carry the keys' marks: the words are read from the second.
  EXPECT_EQ(screenText(title, 160, 165, 4, {241}), "egin");
  EXPECT_EQ(screenText(title, 280, 165, 3, {241}), "ape");

  const test::IndexedPng selection = capture("en_selection");
  EXPECT_EQ(screenText(selection, 268, 5, 6, {249}), "earch]");
  // The menu line: each word behind its marked key letter, the arrows between.
  EXPECT_EQ(screenText(selection, 20, 179, 3, {249, 250}), "iew");
  // The count is in characters on the screen, not bytes: this text has 13 characters but 17 bytes,
  // since each arrow takes three bytes in UTF-8.
  EXPECT_EQ(screenText(selection, 92, 179, 13, {249}), "uzzle [\xE2\x86\x91][\xE2\x86\x93] ");
  EXPECT_EQ(screenText(selection, 204, 179, 3, {249}), "elp");
  EXPECT_EQ(screenText(selection, 284, 179, 3, {249}), "ape");

  const test::IndexedPng help1 = capture("en_help1");
  EXPECT_EQ(screenText(help1, 8, 5, 29, {252}), "These pages about the program");
  EXPECT_EQ(screenText(help1, 8, 31, 34, {244}), "you turn with the Page/arrow keys,");
  EXPECT_EQ(screenText(help1, 8, 179, 11, {252}), "Page 1 of 7");
  const test::IndexedPng help3 = capture("en_help3");
  EXPECT_EQ(screenText(help3, 8, 5, 21, {252}), "Through the View menu");
  EXPECT_EQ(screenText(help3, 8, 179, 11, {252}), "Page 3 of 7");

  const test::IndexedPng setUp = capture("en_setup");
  // The menu's colour is taken from the picture itself, so the checks below rest on no fixed
  // palette index.
  const std::uint8_t c = menuColour(setUp);
  EXPECT_EQ(screenText(setUp, 16, 22, 10, {c}, 14), "The puzzle");
  EXPECT_EQ(screenText(setUp, 200, 22, 8, {c}, 14), "Quit WTP");
  EXPECT_EQ(screenText(setUp, 200, 142, 10, {c}, 14), "Start game");
  EXPECT_EQ(screenText(setUp, 200, 162, 10, {c}, 14), "New puzzle");
  EXPECT_EQ(screenText(setUp, 24, 162, 5, {c}, 14), "holds");
  EXPECT_EQ(screenText(setUp, 112, 162, 7, {c}, 14), "pieces.");

  // The solution picture is asked for by name alone; none of its text is read.
  EXPECT_TRUE(captured("en_solution"));
  const test::IndexedPng name = capture("en_name");
  EXPECT_EQ(screenText(name, 16, 174, 10, {241}), "Your name:");
  EXPECT_EQ(screenText(name, 16, 10, 33, {249}), "The eight best on 3x3, variant A!");
  const test::IndexedPng list = capture("en_list");
  // The whole 37-character line is read and then searched, because the words before the name are
  // not pinned down here. What must appear is the name typed earlier, set between a comma and an
  // exclamation mark.
  const std::string praise = screenText(list, 16, 174, 37, {241});
  EXPECT_NE(praise.find(", Tester!"), std::string::npos) << praise;
  EXPECT_EQ(praise.find('?'), std::string::npos) << praise;
}

}  // namespace
}  // namespace wtp1::host

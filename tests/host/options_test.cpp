/*
 * Feeds argument lists to parseOptions and looks at what comes back: an Options value when the
 * list is good, an OptionsError with a one-line reason when it is not. Parsing already looks at
 * the file system, since drive folders must exist, and it converts the start folder for DOS. The
 * cases therefore use real paths such as the temporary folder, and missing ones where a refusal is
 * wanted.
 */
#include "host/options.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace wtp1::host {
namespace {

// Lets the tests pass a braced list. The arguments are views, so strings built at run time must
// outlive the call.
Options parse(std::vector<std::string_view> args) {
  return parseOptions(args);
}

TEST(OptionsTest, ParsesEveryOption) {
  // The folder given to --drive has to exist, and the system's temporary folder does on whatever
  // machine this runs.
  const std::string tmp = std::filesystem::temp_directory_path().string();
  // A lower-case letter on purpose: the result below must hold a capital D.
  const std::string drive = "d=" + tmp;
  // Mixes both spellings, a value as the next argument and a value after an equals sign, and gives
  // --headless along with the options that depend on it.
  const Options o = parse(
      {"--drive",     drive,        "--start=D:\\",      "--save-dir", "/x/y",         "--seed",
       "42",          "--no-mouse", "--no-soundblaster", "--scale=2",  "--fullscreen", "--headless",
       "--script",    "s.txt",      "--capture",         "caps",       "--audio-out",  "a.wav",
       "--max-ticks", "100",        "--realtime",        "--renderer", "software",     "--lang",
       "en"});
  ASSERT_EQ(o.drives.size(), 1u);
  EXPECT_EQ(o.drives[0].letter, 'D');
  EXPECT_EQ(o.drives[0].folder, tmp);
  EXPECT_EQ(o.start, "D:\\");
  EXPECT_EQ(o.saveDir, "/x/y");
  EXPECT_EQ(o.seed, 42u);
  EXPECT_TRUE(o.noMouse && o.noSoundBlaster && o.fullscreen && o.headless && o.realtime);
  EXPECT_EQ(o.scale, 2);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.captureDir, "caps");
  EXPECT_EQ(o.audioOut, "a.wav");
  EXPECT_EQ(o.maxTicks, 100);
  EXPECT_EQ(o.renderer, RendererChoice::software);
  EXPECT_EQ(o.language, platform::Language::english);
}

TEST(OptionsTest, DefaultsWithoutOptions) {
  const Options o = parse({});
  EXPECT_TRUE(o.drives.empty());
  // Without --lang the language stays unset instead of falling back to a default, so the caller
  // can tell that nobody chose one. Scale and renderer do have defaults, checked below.
  EXPECT_FALSE(o.start || o.seed || o.headless || o.help || o.language);
  EXPECT_EQ(parse({"--lang=de"}).language, platform::Language::german);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.renderer, RendererChoice::automatic);
  EXPECT_EQ(parse({"--renderer=accelerated"}).renderer, RendererChoice::accelerated);
  EXPECT_EQ(parse({"--renderer", "auto"}).renderer, RendererChoice::automatic);
}

TEST(OptionsTest, BadOptionsAreRefusedWithAClearReason) {
  struct Case {
    std::vector<std::string_view> args;
    const char* reason;
  };
  // Each list pairs with a part of the message it must cause. The seed 4294967296 is 2 to the
  // power of 32, one more than 32 unsigned bits can hold.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option"},
      {{"plain"}, "unknown argument"},
      {{"--seed"}, "needs a value"},
      {{"--seed", "x"}, "whole number"},
      {{"--seed", "-1"}, "whole number"},
      {{"--seed", "4294967296"}, "whole number"},
      {{"--scale", "0"}, "whole number"},
      {{"--scale", "3x"}, "whole number"},
      {{"--drive", "C"}, "L=PATH"},
      {{"--drive", "CD=/tmp"}, "L=PATH"},
      {{"--drive", "1=/tmp"}, "L=PATH"},
      {{"--drive", "D=/no/such/folder/here"}, "does not exist"},
      {{"--start", "ANIM"}, "drive letter"},
      {{"--start", "C:ANIM"}, "absolute"},
      {{"--headless=yes"}, "takes no value"},
      {{"--script", "s.txt"}, "--headless"},
      {{"--capture", "c"}, "--headless"},
      {{"--max-ticks", "10"}, "--headless"},
      {{"--headless", "--max-ticks", "0"}, "whole number"},
      {{"--renderer", "gl"}, "auto, software or accelerated"},
      {{"--lang", "fr"}, "--lang wants de or en, not 'fr'"},
      {{"--lang", "en", "--lang", "de"}, "--lang is given twice"},
      {{"--drive", "D=/etc/passwd"}, "'/etc/passwd' is a file, not a folder"},
      {{"--drive", "D=/dev/null"}, "'/dev/null' is not a folder"},
      {{"--drive", "D=/tmp", "--drive", "d=/"}, "--drive D= is given twice"},
      {{"--save-dir", ""}, "not an empty name"},
      {{"--save-dir", "/etc/passwd"}, "'/etc/passwd' is a file, not a folder"},
      {{"--headless"}, "--headless needs --script FILE or --max-ticks N"},
      {{"--headless", "--realtime"}, "--headless needs --script FILE or --max-ticks N"},
      {{"--headless", "--script", ""}, "not an empty one"},
      {{"--headless", "--max-ticks", "9", "--audio-out="}, "not an empty one"},
      {{"--seed", "1", "--seed", "2"}, "--seed is given twice"},
      {{"--scale=2", "--scale", "2"}, "--scale is given twice"},
      {{"--start", "C:\\\xE2\x82\xAC"}, "only characters of code page 437"},
      {{"--start", "C:\\\xC3"}, "only characters of code page 437"},
  };
  for (const Case& c : cases) {
    try {
      parse(c.args);
      // Records the failure without leaving the loop, so one wrongly accepted list does not hide
      // the results of the others.
      ADD_FAILURE() << "accepted: " << c.args[0];
    } catch (const OptionsError& e) {
      // A substring is enough, which leaves the rest of the wording free to change.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.args[0] << ": " << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
    }
  }
}

TEST(OptionsTest, EchoedValuesAreCutShortAndShowTheirControlBytes) {
  const std::string digits(100'000, '7');
  try {
    parse({"--seed", digits});
    FAIL();
  } catch (const OptionsError& e) {
    const std::string message = e.what();
    // The message must stay short although the value has 100000 characters; the full length is
    // given as a number instead.
    EXPECT_LT(message.size(), 160u) << message;
    EXPECT_NE(message.find("(100000 bytes)"), std::string::npos) << message;
  }
  try {
    // The umlaut takes bytes 40 and 41 of 42, so a cut after 40 bytes would split it. The echo has
    // to stop after the 39 ones and still report the full 42 bytes.
    parse({"--seed", std::string(39, '1') + "\xC3\xA4" + "2"});
    FAIL();
  } catch (const OptionsError& e) {
    EXPECT_NE(std::string(e.what()).find(std::string(39, '1') + "...' (42 bytes)"),
              std::string::npos)
        << "cut before a character, not inside it: " << e.what();
  }
  try {
    // A tab and an escape byte, which could upset a terminal if echoed raw; they must come out as
    // \x09 and \x1B.
    parse({"--renderer", "g\tl\x1B"});
    FAIL();
  } catch (const OptionsError& e) {
    EXPECT_NE(std::string(e.what()).find("'g\\x09l\\x1B'"), std::string::npos) << e.what();
  }
}

TEST(OptionsTest, ASaveFolderYetToBeMadeOrAFlagGivenTwiceIsAccepted) {
  const test::TempFolder dir("options");
  // Unlike a drive's folder, the save folder may be missing, here even with its parent, and the
  // path is kept as given.
  EXPECT_EQ(parse({"--save-dir", (dir.root() / "new/deeper").string()}).saveDir,
            dir.root() / "new/deeper");
  EXPECT_TRUE(parse({"--no-mouse", "--no-mouse"}).noMouse);
  // Only the letter must be unique: two drives may share one folder.
  EXPECT_EQ(parse({"--drive", "D=/tmp", "--drive", "E=/tmp"}).drives.size(), 2u);
  EXPECT_TRUE(parse({"--headless", "--max-ticks", "5"}).headless);
}

// The DOS layer names files in code page 437: the UTF-8 of the command line is converted.
TEST(OptionsTest, TheStartFolderReachesDosInCodePage437) {
  // Two UTF-8 bytes become one byte in code page 437: C3 84 turns into 8E and C3 BC into 81.
  EXPECT_EQ(parse({"--start", "D:\\\xC3\x84pfel\\\xC3\xBC"}).start, "D:\\\x8Epfel\\\x81");
  // Forward slashes count as a root as well and are passed on unchanged.
  EXPECT_EQ(parse({"--start", "C:/ANIM"}).start, "C:/ANIM");
}

TEST(OptionsTest, UsageNamesEveryOption) {
  const std::string usage = usageText();
  for (const char* name :
       {"--drive", "--start", "--save-dir", "--seed", "--no-mouse", "--no-soundblaster", "--scale",
        "--fullscreen", "--renderer", "--headless", "--script", "--capture", "--audio-out",
        "--max-ticks", "--realtime", "--help"}) {
    // Looks for the bare name, so the layout and wording of the usage text are not fixed by this
    // test.
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace wtp1::host

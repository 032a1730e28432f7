/*
 * Checks how script text becomes a list of commands, and how bad text or an unreadable file
 * becomes a ScriptError. parseScript takes the text itself, parseKeyStroke a single key name, and
 * loadScript a path, which it vets before the content counts. Errors are checked for their line
 * number or reason, since these tell a script's writer what to mend.
 */
#include "host/script.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.hpp"

namespace wtp1::host {
namespace {

TEST(ScriptTest, ParsesEveryCommand) {
  const auto cmds = parseScript(
      "# a comment\n"
      "wait 18\n"
      "key Enter   # trailing comment\n"
      "key Shift+H\n"
      "down Ctrl+Alt+Del\n"
      "up F12\n"
      "type Hallo Jürgen\n"
      "mouse 160 100\n"
      "move -5 7\n"
      "press left\n"
      "release right\n"
      "click left\n"
      "snap title-1\n"
      "\n"
      "quit\n");
  ASSERT_EQ(cmds.size(), 13u);
  EXPECT_EQ(cmds[0].op, ScriptOp::Wait);
  EXPECT_EQ(cmds[0].a, 18);
  EXPECT_EQ(cmds[0].line, 2);
  EXPECT_EQ(cmds[1].op, ScriptOp::Key);
  EXPECT_EQ(cmds[1].key.scanCode, 0x1C);
  EXPECT_EQ(cmds[2].key.scanCode, 0x23);
  EXPECT_TRUE(cmds[2].key.shift);
  EXPECT_FALSE(cmds[2].key.ctrl);
  EXPECT_EQ(cmds[3].op, ScriptOp::Down);
  // Modifiers become flags on the one key stroke rather than strokes of their own. The extended
  // flag comes from Del itself.
  EXPECT_TRUE(cmds[3].key.ctrl && cmds[3].key.alt && cmds[3].key.extended);
  EXPECT_EQ(cmds[3].key.scanCode, 0x53);
  EXPECT_EQ(cmds[4].key.scanCode, 0x58);
  // The text keeps its inner space and its UTF-8 here; the conversion to code page 437 shows up
  // when a script is played.
  EXPECT_EQ(cmds[5].text, "Hallo Jürgen");
  EXPECT_EQ(cmds[6].a, 160);
  EXPECT_EQ(cmds[6].b, 100);
  // A relative move may be negative, unlike a wait, where -1 is refused.
  EXPECT_EQ(cmds[7].a, -5);
  EXPECT_EQ(cmds[7].b, 7);
  EXPECT_EQ(cmds[8].button, MouseButton::Left);
  EXPECT_EQ(cmds[9].button, MouseButton::Right);
  EXPECT_EQ(cmds[10].op, ScriptOp::Click);
  EXPECT_EQ(cmds[11].text, "title-1");
  EXPECT_EQ(cmds[12].op, ScriptOp::Quit);
  EXPECT_EQ(cmds[12].line, 15);
}

// The arrows and their neighbours share scan codes with the numeric keypad, and the extended flag
// tells the two apart. Letters are accepted in either case. F11 is listed because its code, 0x57,
// does not follow on from F10 at 0x44.
TEST(ScriptTest, KeyNamesCoverTheLanguage) {
  struct Case {
    const char* name;
    std::uint8_t scan;
    bool extended;
  };
  for (const Case c :
       {Case{"A", 0x1E, false},         Case{"z", 0x2C, false},   Case{"0", 0x0B, false},
        Case{"9", 0x0A, false},         Case{"Esc", 0x01, false}, Case{"Space", 0x39, false},
        Case{"Backspace", 0x0E, false}, Case{"Tab", 0x0F, false}, Case{"Up", 0x48, true},
        Case{"Down", 0x50, true},       Case{"Left", 0x4B, true}, Case{"Right", 0x4D, true},
        Case{"PgUp", 0x49, true},       Case{"PgDn", 0x51, true}, Case{"Home", 0x47, true},
        Case{"End", 0x4F, true},        Case{"Ins", 0x52, true},  Case{"Del", 0x53, true},
        Case{"F1", 0x3B, false},        Case{"F10", 0x44, false}, Case{"F11", 0x57, false}}) {
    const KeyStroke k = parseKeyStroke(c.name, 1);
    EXPECT_EQ(k.scanCode, c.scan) << c.name;
    EXPECT_EQ(k.extended, c.extended) << c.name;
  }
}

TEST(ScriptTest, BadLinesNameTheirLine) {
  struct Case {
    const char* text;
    int line;
  };
  for (const Case c :
       {Case{"jump 3", 1}, Case{"wait 1\nwait", 2}, Case{"wait -1", 1}, Case{"wait 1 2", 1},
        Case{"wait x", 1}, Case{"key", 1}, Case{"key Hyper+A", 1}, Case{"key F13", 1},
        Case{"\n\nkey Enterr", 3}, Case{"mouse 1", 1}, Case{"move a b", 1}, Case{"click middle", 1},
        Case{"snap ../evil", 1}, Case{"snap a/b", 1}, Case{"snap .hidden", 1}, Case{"type", 1},
        Case{"quit now", 1}}) {
    try {
      parseScript(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos);
    }
  }
}

TEST(ScriptTest, BadLinesGetAMessageThatSaysWhy) {
  struct Case {
    std::string text;
    const char* reason;
  };
  // The NUL cases pass a length, because a string built from a bare literal would end at the first
  // NUL. 63 letters and a slash make 64 characters, which passes the length limit, so it is the
  // slash that gets refused.
  const Case cases[] = {
      {std::string("key A\0B\n", 8), "a NUL byte"},
      {std::string("wait 1\ntype ab\0\n", 17), "line 2: a NUL byte"},
      {"wait " + std::string(100'000, '1'),
       "'1111111111111111111111111111111111111111...' (100000 bytes)"},
      {"snap " + std::string(270, 'a'), "at most 64 characters long, not 270"},
      {"snap " + std::string(63, 'a') + "/", "made of letters, digits"},
      {"key \x1B[A", "unknown key '\\x1B[A'"},
  };
  for (const Case& c : cases) {
    try {
      parseScript(c.text);
      ADD_FAILURE() << "accepted: " << c.reason;
    } catch (const ScriptError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      EXPECT_LT(message.size(), 200u) << c.reason;
    }
  }
  // The longest name allowed, one below the first length to be refused.
  EXPECT_EQ(parseScript("snap " + std::string(64, 'a'))[0].text.size(), 64u);
}

TEST(ScriptTest, OnlyARegularFileOfSaneSizeIsRead) {
  const test::TempFolder dir("script");
  const std::filesystem::path fifo = dir.root() / "fifo";
  // Opening a pipe for reading in the usual blocking way waits for a writer, and none ever comes
  // here, so a loader that did so would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path big = dir.root() / "big.txt";
  // The temporary stream closes at the end of this statement, so its bytes are in the file before
  // the size is changed.
  std::ofstream(big) << "wait 1\n";
  std::filesystem::resize_file(big, kMaxScriptBytes + 1);  // sparse: nothing is written
  struct Case {
    std::filesystem::path file;
    const char* reason;
  };
  // /dev/zero never ends, so reading until the end of the file would not return. The limit is
  // written out as a number, 4 * 1024 * 1024, and has to follow kMaxScriptBytes if that changes.
  const Case cases[] = {
      {"/no/such/script.txt", "No such file"}, {dir.root(), "it is a folder"},
      {"/dev/zero", "it is a device"},         {fifo, "it is a pipe"},
      {big, "larger than 4194304 bytes"},
  };
  for (const Case& c : cases) {
    try {
      loadScript(c.file);
      ADD_FAILURE() << "accepted: " << c.file;
    } catch (const ScriptError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("cannot read the script '" + c.file.string() + "'"), std::string::npos)
          << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
  }
  // "wait 1\n" is 7 bytes and "#" one more, so the dashes fill the file to exactly
  // kMaxScriptBytes. They sit in a comment, which leaves one command.
  std::ofstream(big, std::ios::trunc) << "wait 1\n#" << std::string(kMaxScriptBytes - 8, '-');
  EXPECT_EQ(loadScript(big).size(), 1u) << "a script of the largest size is read";
}

}  // namespace
}  // namespace wtp1::host

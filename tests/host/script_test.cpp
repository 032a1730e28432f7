#include "host/script.hpp"

#include <gtest/gtest.h>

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
  EXPECT_TRUE(cmds[3].key.ctrl && cmds[3].key.alt && cmds[3].key.extended);
  EXPECT_EQ(cmds[3].key.scanCode, 0x53);
  EXPECT_EQ(cmds[4].key.scanCode, 0x58);
  EXPECT_EQ(cmds[5].text, "Hallo Jürgen");
  EXPECT_EQ(cmds[6].a, 160);
  EXPECT_EQ(cmds[6].b, 100);
  EXPECT_EQ(cmds[7].a, -5);
  EXPECT_EQ(cmds[7].b, 7);
  EXPECT_EQ(cmds[8].button, MouseButton::Left);
  EXPECT_EQ(cmds[9].button, MouseButton::Right);
  EXPECT_EQ(cmds[10].op, ScriptOp::Click);
  EXPECT_EQ(cmds[11].text, "title-1");
  EXPECT_EQ(cmds[12].op, ScriptOp::Quit);
  EXPECT_EQ(cmds[12].line, 15);
}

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

TEST(ScriptTest, AnUnreadableScriptIsAClearError) {
  try {
    loadScript("/no/such/script.txt");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot read"), std::string::npos);
  }
}

}  // namespace
}  // namespace wtp1::host

#include "host/script_player.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.hpp"

namespace wtp1::host {
namespace {

using platform::kPitPerTick;

class ScriptPlayerTest : public ::testing::Test {
 protected:
  ScriptPlayerTest() : pc(clock, config(folder.root()), audio) {}

  static platform::PcConfig config(const std::filesystem::path& dir) {
    platform::PcConfig c;
    c.dos.drives['C'] = dir;
    c.dos.gameFolder = dir;
    c.dos.saveFolder = dir / "save";
    return c;
  }

  // Members are built in the order they are declared, so folder, clock and audio must stay above
  // pc, whose constructor uses them.
  test::TempFolder folder{"wtp1-script-player", test::TempFolder::Start::Empty};
  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  platform::Pc pc;
};

TEST_F(ScriptPlayerTest, CommandsTakeEffectAtTheVirtualTimeTheyAreReached) {
  std::vector<std::string> snaps;
  ScriptPlayer player(parseScript("wait 2\nkey Shift+A\nclick left\nsnap s\nmouse 10 20\n"),
                      [&snaps](const std::string& n) { snaps.push_back(n); });
  EXPECT_EQ(player.nextDeadline(), 2 * kPitPerTick);
  // One PIT count before the deadline nothing may happen yet. The false result says the script has
  // more to run.
  EXPECT_FALSE(player.runDue(2 * kPitPerTick - 1, pc));
  EXPECT_FALSE(pc.keyboard.peekKey());

  EXPECT_FALSE(player.runDue(2 * kPitPerTick, pc));  // the key goes down
  const auto key = pc.keyboard.peekKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 'A');
  // 0x1E is the scan code of the A key; Shift shows in the character, not in this code.
  EXPECT_TRUE(pc.keyboard.isHeld(0x1E));

  EXPECT_FALSE(player.runDue(3 * kPitPerTick, pc));  // released, the button goes down
  EXPECT_FALSE(pc.keyboard.isHeld(0x1E));
  pc.mouse.reset();
  EXPECT_TRUE(snaps.empty());

  // A key and a click each stay down for one tick: the key from 2 to 3, the button from 3 to 4.
  // The snap and the mouse move take no time, so they share tick 4 with the release.
  EXPECT_TRUE(player.runDue(4 * kPitPerTick, pc));  // button up, snap, pointer moved, then the end
  EXPECT_EQ(snaps, std::vector<std::string>{"s"});
  const auto mouse = pc.mouse.read();
  EXPECT_EQ(mouse.x, 10);
  EXPECT_EQ(mouse.y, 20);
  EXPECT_EQ(mouse.buttons, 0);
  EXPECT_TRUE(player.finished());
}

TEST_F(ScriptPlayerTest, TypingTakesOneTickACharacterAndKeepsUmlauts) {
  ScriptPlayer player(parseScript("type aÄ!"), [](const std::string&) {});
  std::vector<std::uint8_t> typed;
  // Three characters need ticks 0, 1 and 2, and the later ones leave room for the last release.
  // The buffer is emptied after each tick, so the order typed is the order compared.
  for (int tick = 0; tick <= 4; ++tick) {
    player.runDue(tick * kPitPerTick, pc);
    while (const auto key = pc.keyboard.takeKey()) typed.push_back(key->character);
  }
  // The umlaut is two bytes in the script but arrives as the single byte 8E of code page 437.
  EXPECT_EQ(typed, (std::vector<std::uint8_t>{'a', 0x8E, '!'}));
  EXPECT_TRUE(player.finished());
}

TEST_F(ScriptPlayerTest, QuitEndsTheScriptThere) {
  ScriptPlayer player(parseScript("wait 1\nquit\nwait 100\nkey A\n"), [](const std::string&) {});
  // The wait of 100 ticks and the key after quit are never reached, so the script is over at tick
  // 1.
  EXPECT_TRUE(player.runDue(kPitPerTick, pc));
  EXPECT_TRUE(player.finished());
}

}  // namespace
}  // namespace wtp1::host

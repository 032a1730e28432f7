// The game played from its title into a game and out again with a game controller alone: SDL's
// virtual joystick at the window on the dummy video driver, the real game on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "desktop/run.hpp"
#include "desktop/window_host.hpp"
#include "host/png_support.hpp"
#include "host/whole_game_support.hpp"
#include "main/main_program.hpp"
#include "platform/program_end.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::host {
namespace {

using platform::kPitPerTick;

test::IndexedPng screenOf(platform::Pc& pc) {
  platform::VideoFrame frame;
  pc.vga.renderFrame(frame);
  test::IndexedPng p;
  p.width = frame.width;
  p.height = frame.height;
  p.bitDepth = 8;
  p.pixels = frame.pixels;
  for (const auto& c : frame.palette) p.palette.push_back({c[0], c[1], c[2]});
  return p;
}

// Runs the controller's moves at their ticks before the window takes its turn, and ends the
// run when it goes on far longer than the moves.
class ControllerDriver final : public platform::HostHooks {
 public:
  using Move = std::function<void()>;
  ControllerDriver(WindowHost& window, std::map<std::int64_t, Move> moves)
      : window_(window), moves_(std::move(moves)) {}

  void service(platform::PitTime now) override {
    const std::int64_t tick = now / kPitPerTick;
    while (!moves_.empty() && moves_.begin()->first <= tick) {
      const Move move = moves_.begin()->second;
      moves_.erase(moves_.begin());
      move();
    }
    if (tick > kGiveUpTick) {
      gaveUp = true;
      throw platform::WindowClosed();
    }
    window_.service(now);
  }

  bool gaveUp = false;

 private:
  static constexpr std::int64_t kGiveUpTick = 3000;
  WindowHost& window_;
  std::map<std::int64_t, Move> moves_;
};

TEST(ControllerGameTest, TheControllerAloneBeginsSetsUpPlaysAndEndsAGame) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");  // the dummy window has no focus
  test::TempFolder folder("wtp1-controller-game");
  Options options;
  options.saveDir = folder.root() / "save";
  options.seed = kSeed;
  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  platform::Pc pc(clock, pcConfigFor(options, std::filesystem::path(WTP1_GAME_DIR) / "wtp1"),
                  audio);
  enterStartFolder(pc.dos, options, WTP1_GAME_DIR);
  WindowHost window(pc, 1, false);

  const int device = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(device);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();

  std::map<std::int64_t, ControllerDriver::Move> moves;
  std::map<std::string, test::IndexedPng> seen;
  // A press held for a tick, as a thumb gives it.
  const auto press = [&](std::int64_t tick, SDL_GameControllerButton b) {
    moves[tick] = [=] { SDL_JoystickSetVirtualButton(joystick, b, 1); };
    moves[tick + 1] = [=] { SDL_JoystickSetVirtualButton(joystick, b, 0); };
  };
  const auto look = [&](std::int64_t tick, const std::string& name) {
    moves[tick] = [&, name] { seen[name] = screenOf(pc); };
  };
  look(195, "title");
  press(200, SDL_CONTROLLER_BUTTON_START);  // F1, then B: Beginn
  moves[236] = [=] {
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  };
  moves[237] = [=] {
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  };
  press(242, SDL_CONTROLLER_BUTTON_X);  // 1
  press(250, SDL_CONTROLLER_BUTTON_A);  // Enter: the set-up page of the first animation
  look(282, "set-up page");
  // 16 pieces, then 9, variant A, and down to "Spielbeginn".
  press(284, SDL_CONTROLLER_BUTTON_A);
  press(288, SDL_CONTROLLER_BUTTON_A);
  press(292, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  press(296, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  press(300, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  press(304, SDL_CONTROLLER_BUTTON_A);
  look(340, "play");
  press(345, SDL_CONTROLLER_BUTTON_BACK);  // Esc ends the program

  ControllerDriver driver(window, std::move(moves));
  pc.machine.setHost(&driver);
  const int code = runProgram(game::MainProgram, pc);
  pc.machine.setHost(nullptr);
  SDL_JoystickClose(joystick);
  SDL_JoystickDetachVirtual(device);

  EXPECT_FALSE(driver.gaveUp) << "Back ends the program";
  EXPECT_EQ(code, 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(screenText(seen["title"], 160, 165, 5, {241}), "eginn");
  const test::IndexedPng& setUp = seen["set-up page"];
  EXPECT_EQ(screenText(setUp, 200, 142, 11, {menuColour(setUp)}, 14), "Spielbeginn");
  EXPECT_TRUE(statusBoxDrawn(seen["play"]));
  EXPECT_TRUE(std::filesystem::exists(folder.root() / "save/hitliste.dat"))
      << "the hiscores are saved on the way out";
}

}  // namespace
}  // namespace wtp1::host

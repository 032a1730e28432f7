// A game controller at the window, through SDL's virtual joystick under the dummy video driver:
// what each button and the stick hand to the stand-in PC's keyboard and mouse, tick by tick.
#include "desktop/sdl_controller.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/window_host.hpp"
#include "platform/scancodes.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::host {
namespace {

using platform::kPitPerTick;
namespace scan = platform::scan;

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy driver's window never has the keyboard focus, without which SDL drops
    // controller input meant for another program.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    platform::PcConfig config;
    config.dos.drives['C'] = folder_.root();
    config.dos.gameFolder = folder_.root();
    config.dos.saveFolder = folder_.root() / "save";
    pc_.emplace(clock_, config, audio_);
    window_.emplace(*pc_, 1, false);
    pc_->machine.setHost(&*window_);
    const int device = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    deviceId_ = SDL_JoystickInstanceID(joystick_);
    nextTick();  // the controller is found as a desktop would plug it in
    pc_->mouse.moveTo(160, 100);
  }
  void TearDown() override {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    detach();
    if (pc_) pc_->machine.setHost(nullptr);
  }

  void detach() const {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == deviceId_) SDL_JoystickDetachVirtual(i);
    }
  }
  void nextTick() { pc_->machine.waitUntil(++tick_ * kPitPerTick); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) nextTick();
  }
  void setButton(SDL_GameControllerButton b, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0), 0) << SDL_GetError();
  }
  // A press and its release before the next tick: quicker than the virtual joystick, whose
  // state SDL reads only once between them, so the two events go into the queue by hand.
  void tap(SDL_GameControllerButton b) const {
    for (const Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
      SDL_Event event{};
      event.type = type;
      event.cbutton.which = deviceId_;
      event.cbutton.button = static_cast<Uint8>(b);
      event.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
  }
  void setAxis(SDL_GameControllerAxis a, Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, a, value), 0) << SDL_GetError();
  }
  // The virtual joystick's axes run from -32768 to 32767; a trigger reads that as 0 to 32767.
  void pull(SDL_GameControllerAxis trigger) {
    setAxis(trigger, 32767);
    nextTick();
    setAxis(trigger, -32768);
  }
  // The scan codes of the keys in the BIOS buffer, in order; empties it.
  std::vector<std::uint8_t> keysTyped() {
    std::vector<std::uint8_t> codes;
    while (const auto key = pc_->keyboard.takeKeyWhileBusy()) codes.push_back(key->scanCode);
    return codes;
  }
  std::string charactersTyped() {
    std::string text;
    while (const auto key = pc_->keyboard.takeKeyWhileBusy()) {
      text += key->character == 8 ? '<' : static_cast<char>(key->character);
    }
    return text;
  }

  test::TempFolder folder_{"wtp1-controller"};
  platform::VirtualClock clock_;
  platform::NullAudioOutput audio_;
  std::optional<platform::Pc> pc_;
  std::optional<WindowHost> window_;
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID deviceId_ = -1;
  std::int64_t tick_ = 0;
};

TEST_F(ControllerTest, ButtonsAreTheKeysTheyStandFor) {
  struct Case {
    SDL_GameControllerButton button;
    std::uint8_t scanCode;
    bool extended;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, scan::kUp, true},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, scan::kDown, true},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, scan::kLeft, true},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, scan::kRight, true},
      {SDL_CONTROLLER_BUTTON_A, scan::kEnter, false},
      {SDL_CONTROLLER_BUTTON_BACK, scan::kEsc, false},
  };
  for (const Case& c : cases) {
    setButton(c.button, true);
    nextTick();
    EXPECT_EQ(keysTyped(), std::vector<std::uint8_t>{c.scanCode}) << c.button;
    EXPECT_TRUE(pc_->keyboard.isHeld(c.scanCode)) << c.button << ": held while the button is";
    setButton(c.button, false);
    nextTick();
    EXPECT_FALSE(pc_->keyboard.isHeld(c.scanCode)) << c.button;
    EXPECT_EQ(keysTyped(), std::vector<std::uint8_t>{}) << c.button;
  }
}

TEST_F(ControllerTest, AIsTheLeftButtonAndBTheRightOneEvenForATapWithinOneTick) {
  for (const auto& [button, index] :
       {std::pair{SDL_CONTROLLER_BUTTON_A, 0}, std::pair{SDL_CONTROLLER_BUTTON_B, 1}}) {
    const std::uint16_t mask = static_cast<std::uint16_t>(1u << index);
    tap(button);
    nextTick();
    EXPECT_EQ(pc_->mouse.read().buttons, mask) << "the frame after the tick sees the press";
    nextTick();
    EXPECT_EQ(pc_->mouse.read().buttons, 0) << "and the next one the release";

    setButton(button, true);
    ticks(3);
    EXPECT_EQ(pc_->mouse.read().buttons, mask) << "held";
    setButton(button, false);
    nextTick();
    EXPECT_EQ(pc_->mouse.read().buttons, 0);
    keysTyped();
  }
}

TEST_F(ControllerTest, XTypesTheNextNumberOverTheOneBeforeYTypesZero) {
  struct Step {
    SDL_GameControllerButton button;
    const char* typed;  // '<' is Backspace
  } steps[] = {
      {SDL_CONTROLLER_BUTTON_X, "1"},
      {SDL_CONTROLLER_BUTTON_X, "<2"},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "<1"},
      {SDL_CONTROLLER_BUTTON_Y, "<0"},
      {SDL_CONTROLLER_BUTTON_X, "<2"},
      {SDL_CONTROLLER_BUTTON_A, "\r"},  // the number is taken: the next count starts afresh
      {SDL_CONTROLLER_BUTTON_X, "1"},
  };
  for (const Step& step : steps) {
    tap(step.button);
    ticks(12);
    EXPECT_EQ(charactersTyped(), step.typed) << step.button;
  }
  for (int i = 0; i < 9; ++i) {  // up to 10
    tap(SDL_CONTROLLER_BUTTON_X);
    ticks(12);
    charactersTyped();
  }
  tap(SDL_CONTROLLER_BUTTON_X);
  ticks(12);
  EXPECT_EQ(charactersTyped(), "<<11") << "both digits of 10 go";
}

// The letters the title, the selection screen and play take, typed one key a few ticks apart.
TEST_F(ControllerTest, StartTriggersShouldersAndStickClicksTypeTheScreensLetters) {
  using Key = std::pair<std::uint8_t, char>;  // scan code, character
  struct Case {
    std::function<void()> use;
    const char* what;
    std::vector<Key> typed;
  } cases[] = {
      {[this] { tap(SDL_CONTROLLER_BUTTON_START); }, "Start", {{scan::kF1, '\0'}, {scan::kB, 'b'}}},
      {[this] { tap(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER); }, "right shoulder", {{scan::kS, 's'}}},
      {[this] { tap(SDL_CONTROLLER_BUTTON_LEFTSTICK); }, "left stick", {{scan::kH, 'H'}}},
      {[this] { tap(SDL_CONTROLLER_BUTTON_RIGHTSTICK); }, "right stick", {{scan::kSpace, ' '}}},
      {[this] { pull(SDL_CONTROLLER_AXIS_TRIGGERLEFT); }, "left trigger", {{scan::kV, 'v'}}},
      {[this] { pull(SDL_CONTROLLER_AXIS_TRIGGERRIGHT); }, "right trigger", {{scan::kP, 'P'}}},
  };
  for (const Case& c : cases) {
    c.use();
    ticks(12);
    std::vector<Key> typed;
    while (const auto key = pc_->keyboard.takeKeyWhileBusy()) {
      if (key->scanCode != scan::kLeftShift) typed.emplace_back(key->scanCode, key->character);
    }
    EXPECT_EQ(typed, c.typed) << c.what;
    EXPECT_FALSE(pc_->keyboard.anyKeyHeld()) << c.what;
  }
}

TEST_F(ControllerTest, ATriggerTypesOncePerPull) {
  // Read by the trigger: all the way, half way (still pulled), all the way, let go, again.
  for (const Sint16 value : {32767, 0, 32767, -32768, 32767}) {
    setAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, value);
    nextTick();
  }
  ticks(12);
  EXPECT_EQ(charactersTyped(), "vv") << "held on past the middle is one pull; let go, another";
}

// SDL lets go of a vanished controller's buttons and sticks itself, before it reports it gone.
TEST_F(ControllerTest, AControllerTakenAwayLetsGoOfWhatItHeld) {
  setButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  setButton(SDL_CONTROLLER_BUTTON_A, true);
  setAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  ticks(2);
  ASSERT_TRUE(pc_->keyboard.isHeld(scan::kDown));
  ASSERT_EQ(pc_->mouse.read().buttons, 1);
  SDL_JoystickClose(std::exchange(joystick_, nullptr));
  detach();
  ticks(2);
  EXPECT_FALSE(pc_->keyboard.anyKeyHeld());
  EXPECT_EQ(pc_->mouse.read().buttons, 0);
  const int x = pc_->mouse.read().x;
  ticks(2);
  EXPECT_EQ(pc_->mouse.read().x, x) << "the stick's last place moves nothing any more";
}

TEST_F(ControllerTest, TheLeftStickMovesThePointerBeyondItsDeadZone) {
  struct Case {
    Sint16 x, y;
    int dx, dy;  // pixels over 5 ticks
  } cases[] = {
      {7000, -7000, 0, 0},  // inside the dead zone
      {32767, 0, 60, 0},    // all the way right: 12 pixels a tick
      {0, 32767, 0, 60},    // and down
      {-32768, -32768, -60, -60},
      {20384, 0, 15, 0},  // half way past the dead zone: a quarter of the speed
  };
  for (const Case& c : cases) {
    pc_->mouse.moveTo(160, 100);
    const platform::MouseStatus before = pc_->mouse.read();
    setAxis(SDL_CONTROLLER_AXIS_LEFTX, c.x);
    setAxis(SDL_CONTROLLER_AXIS_LEFTY, c.y);
    ticks(5);
    setAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    setAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    nextTick();
    const platform::MouseStatus after = pc_->mouse.read();
    EXPECT_NEAR(after.x - before.x, c.dx, 2) << c.x << "," << c.y;
    EXPECT_NEAR(after.y - before.y, c.dy, 2) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace wtp1::host

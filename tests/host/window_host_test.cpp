// The window's input reaching the stand-in PC, with events put into SDL's queue by hand and the
// machine run on the virtual clock. SDL's dummy video driver stands in for a display.
#include "desktop/window_host.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/scancodes.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::host {
namespace {

using platform::kPitPerTick;

class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::PcConfig config;
    config.dos.drives['C'] = folder_.root();
    config.dos.gameFolder = folder_.root();
    config.dos.saveFolder = folder_.root() / "save";
    pc_.emplace(clock_, config, audio_);
    window_.emplace(*pc_, 1, false);
    pc_->machine.setHost(&*window_);
    // The focus makes the window take the mouse, as on a desktop.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(focus);
  }
  void TearDown() override {
    if (pc_) pc_->machine.setHost(nullptr);
  }

  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  static void pushKey(Uint32 type, SDL_Scancode code) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    push(event);
  }
  static void pushButton(Uint32 type, Uint8 button) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    push(event);
  }
  void runToTick(int n) { pc_->machine.waitUntil(n * kPitPerTick); }

  test::TempFolder folder_{"wtp1-window"};
  platform::VirtualClock clock_;
  platform::NullAudioOutput audio_;
  std::optional<platform::Pc> pc_;
  std::optional<WindowHost> window_;
};

// A frame of the puzzle menu looks for a key right after the tick and again in its release wait,
// which discards what it finds; a key that came in between must not fall to the second look.
TEST_F(WindowInputTest, AKeyThatComesDuringAFrameWaitsForTheNextFramesFirstLook) {
  runToTick(1);
  EXPECT_FALSE(pc_->keyboard.takeKey()) << "the frame's first look";
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_DOWN);
  pushKey(SDL_KEYUP, SDL_SCANCODE_DOWN);
  pc_->machine.waitFor(platform::kPollStep);  // the frame's other polls
  EXPECT_FALSE(pc_->keyboard.takeKey()) << "the release wait's look, in the same tick";
  runToTick(2);
  const auto key = pc_->keyboard.takeKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->scanCode, platform::scan::kDown);
}

// What a keyboard layout or an input method sends, and the characters the game must get from it:
// every character once, from the text where there is one, the other keys from the scan code.
TEST_F(WindowInputTest, EveryCharacterArrivesOnceWhetherWithAKeyOrAlone) {
  struct Step {
    Uint32 type;  // SDL_KEYDOWN, SDL_KEYUP or SDL_TEXTINPUT
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode sym = SDLK_UNKNOWN;
    Uint16 mod = KMOD_NONE;
    const char* text = "";
  };
  const auto down = [](SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    return Step{SDL_KEYDOWN, code, sym, mod};
  };
  const auto up = [](SDL_Scancode code) { return Step{SDL_KEYUP, code}; };
  const auto text = [](const char* utf8) {
    return Step{SDL_TEXTINPUT, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, utf8};
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string typed;  // code page 437
  };
  const Case cases[] = {
      {"a letter with its text", {down(SDL_SCANCODE_A, 'a'), text("a"), up(SDL_SCANCODE_A)}, "a"},
      {"text alone (an input method, an on-screen keyboard)", {text("J\xC3\xBCrgen")}, "J\x81rgen"},
      {"the German \xC3\xBC key",
       {down(SDL_SCANCODE_LEFTBRACKET, 0xFC), text("\xC3\xBC"), up(SDL_SCANCODE_LEFTBRACKET)},
       "\x81"},
      {"the German \xC3\x9F key",
       {down(SDL_SCANCODE_MINUS, 0xDF), text("\xC3\x9F"), up(SDL_SCANCODE_MINUS)},
       "\xE1"},
      {"AltGr+Q on a German keyboard",
       {down(SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT), down(SDL_SCANCODE_Q, 'q', KMOD_RALT),
        text("@"), up(SDL_SCANCODE_Q), up(SDL_SCANCODE_RALT)},
       "@"},
      {"a dead key, then the letter it goes on",
       {down(SDL_SCANCODE_GRAVE, SDLK_UNKNOWN), up(SDL_SCANCODE_GRAVE), down(SDL_SCANCODE_A, 'a'),
        text("\xC3\xA2"), up(SDL_SCANCODE_A)},
       "\x83"},
      {"the French \xC3\xA9 key",
       {down(SDL_SCANCODE_2, '2'), text("\xC3\xA9"), up(SDL_SCANCODE_2)},
       "\x82"},
      {"a character code page 437 lacks", {down(SDL_SCANCODE_E, 'e'), text("\xE2\x82\xAC")}, ""},
      {"Enter and Backspace from the scan code",
       {down(SDL_SCANCODE_RETURN, SDLK_RETURN), up(SDL_SCANCODE_RETURN),
        down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), up(SDL_SCANCODE_BACKSPACE)},
       "\r\b"},
  };
  int tick = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Step& step : c.steps) {
      SDL_Event event{};
      event.type = step.type;
      if (step.type == SDL_TEXTINPUT) {
        SDL_strlcpy(event.text.text, step.text, sizeof event.text.text);
      } else {
        event.key.state = step.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = step.code;
        event.key.keysym.sym = step.sym;
        event.key.keysym.mod = step.mod;
      }
      push(event);
    }
    runToTick(++tick);
    std::string typed;
    while (const auto key = pc_->keyboard.takeKey()) typed += static_cast<char>(key->character);
    EXPECT_EQ(typed, c.typed);
  }
}

// The game reads the buttons' state once a frame: each press and release must last a tick.
TEST_F(WindowInputTest, EveryButtonStateLastsATickHoweverShortTheClick) {
  struct Event {
    Uint32 type;
    Uint8 button;
  };
  constexpr Uint32 kDown = SDL_MOUSEBUTTONDOWN;
  constexpr Uint32 kUp = SDL_MOUSEBUTTONUP;
  constexpr Uint8 kLeft = SDL_BUTTON_LEFT;
  constexpr Uint8 kRight = SDL_BUTTON_RIGHT;
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::vector<std::uint16_t> buttonsByTick;
  };
  const std::vector<Case> cases = {
      {"a click", {{kDown, kLeft}, {kUp, kLeft}}, {1, 0}},
      {"a double click",
       {{kDown, kLeft}, {kUp, kLeft}, {kDown, kLeft}, {kUp, kLeft}},
       {1, 0, 1, 0}},
      {"both buttons, the left let go first",
       {{kDown, kLeft}, {kDown, kRight}, {kUp, kLeft}, {kUp, kRight}},
       {3, 0}},
  };
  int tick = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runToTick(tick++);
    ASSERT_EQ(pc_->mouse.read().buttons, 0);
    for (const Event& e : c.events) pushButton(e.type, e.button);
    for (const std::uint16_t buttons : c.buttonsByTick) {
      runToTick(tick++);
      EXPECT_EQ(pc_->mouse.read().buttons, buttons) << "tick " << tick - 1;
    }
  }
}

TEST(RendererChoiceTest, AutomaticTakesTheSoftwarePathWhereGlWouldBeARasteriser) {
  struct Case {
    const char* machine;
    GraphicsFacts facts;
    bool software;
  };
  const Case cases[] = {
      {"GPU under X with DRI3", {false, false, true, true, true}, false},
      {"GPU under Wayland", {false, false, true, false, false}, false},
      {"no render node (llvmpipe)", {false, false, false, true, true}, true},
      {"Xvfb on a machine with a GPU", {false, false, true, true, false}, true},
      {"software GL asked for", {true, false, true, true, true}, true},
      {"NVIDIA's own GL, no DRI", {false, true, false, true, false}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(useSoftwareRenderer(RendererChoice::automatic, c.facts), c.software) << c.machine;
    EXPECT_TRUE(useSoftwareRenderer(RendererChoice::software, c.facts)) << c.machine;
    EXPECT_FALSE(useSoftwareRenderer(RendererChoice::accelerated, c.facts)) << c.machine;
  }
}

}  // namespace
}  // namespace wtp1::host

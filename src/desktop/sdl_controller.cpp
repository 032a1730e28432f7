#include "desktop/sdl_controller.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "desktop/sdl_keys.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::host {

namespace {

constexpr int kTicksBetweenTypedKeys = 2;  // screens that wait for a release drop keys sooner
// A trigger counts as pulled past the first, and as let go below the second.
constexpr int kTriggerPulled = 16000;
constexpr int kTriggerLetGo = 8000;

// The key of the US layout that types the character, with Shift where it needs it.
KeyStroke strokeFor(char c) {
  const auto onKey = platform::scanCodeForCharacter(static_cast<std::uint8_t>(c)).value();
  return {onKey.first, false, onKey.second};
}

// Buttons that type one key each, for the letters the screens take: H (help; with Shift the
// tile numbers in play), P (puzzle; with Shift the pause), S (search), Space (back to play).
struct TypingButton {
  SDL_GameControllerButton button;
  char character;
};
constexpr std::array<TypingButton, 3> kTypingButtons = {{
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 's'},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 'H'},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, ' '},
}};
// The triggers: V (preview) and P.
constexpr std::array<char, 2> kTriggerCharacters = {'v', 'P'};

// The stick's deflection past the dead zone, -1 to 1, squared for fine moves near the middle.
float tilt(int axis) {
  const int magnitude = std::abs(axis);
  if (magnitude <= SdlController::kDeadZone) return 0.0f;
  const float share = static_cast<float>(std::min(magnitude, 32767) - SdlController::kDeadZone) /
                      static_cast<float>(32767 - SdlController::kDeadZone);
  return std::copysign(share * share, static_cast<float>(axis));
}

}  // namespace

SdlController::SdlController(platform::Pc& pc) : pc_(pc) {
  initialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!initialised_) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) open(i);
}

SdlController::~SdlController() {
  if (!initialised_) return;
  open_.clear();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlController::open(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (open_.contains(id)) return;
  if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) open_[id].reset(c);
}

bool SdlController::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (initialised_) open(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      open_.erase(event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      button(static_cast<SDL_GameControllerButton>(event.cbutton.button),
             event.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      axis(static_cast<SDL_GameControllerAxis>(event.caxis.axis), event.caxis.value);
      return true;
    default:
      return false;
  }
}

void SdlController::axis(SDL_GameControllerAxis which, int value) {
  if (which == SDL_CONTROLLER_AXIS_LEFTX) stick_[0] = value;
  if (which == SDL_CONTROLLER_AXIS_LEFTY) stick_[1] = value;
  const bool left = which == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
  if (!left && which != SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return;
  const std::size_t i = left ? 0 : 1;
  if (!triggerPulled_[i] && value > kTriggerPulled) {
    triggerPulled_[i] = true;
    toType_.push_back(strokeFor(kTriggerCharacters[i]));
  } else if (triggerPulled_[i] && value < kTriggerLetGo) {
    triggerPulled_[i] = false;
  }
}

void SdlController::key(std::uint8_t scanCode, bool extended, bool down) {
  if (down) {
    pc_.keyboard.press(scanCode, extended);
  } else {
    pc_.keyboard.release(scanCode, extended);
  }
}

void SdlController::button(SDL_GameControllerButton which, bool down) {
  const auto arrow = [this, down](SDL_Scancode code) {
    const PcKey k = pcKeyFromSdl(code).value();
    key(k.scanCode, k.extended, down);
  };
  switch (which) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return arrow(SDL_SCANCODE_UP);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return arrow(SDL_SCANCODE_DOWN);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return arrow(SDL_SCANCODE_LEFT);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return arrow(SDL_SCANCODE_RIGHT);
    case SDL_CONTROLLER_BUTTON_A:
      mouseButton(0, down);
      key(platform::scan::kEnter, false, down);
      if (down) lastNumber_ = typedDigits_ = 0;  // the number is taken
      return;
    case SDL_CONTROLLER_BUTTON_B:
      return mouseButton(1, down);
    case SDL_CONTROLLER_BUTTON_BACK:
      key(platform::scan::kEsc, false, down);
      if (down) lastNumber_ = typedDigits_ = 0;
      return;
    case SDL_CONTROLLER_BUTTON_START:
      // F1 opens the menu in play; the B after it begins on the title, where F1 does nothing.
      if (down) {
        toType_.push_back({platform::scan::kF1});
        toType_.push_back(strokeFor('b'));
      }
      return;
    case SDL_CONTROLLER_BUTTON_X:
      if (down) typeNumber(lastNumber_ + 1);
      return;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      if (down) typeNumber(std::max(lastNumber_ - 1, 1));
      return;
    case SDL_CONTROLLER_BUTTON_Y:
      if (down) typeNumber(0);
      return;
    default:
      for (const TypingButton& t : kTypingButtons) {
        if (t.button == which && down) toType_.push_back(strokeFor(t.character));
      }
      return;
  }
}

void SdlController::mouseButton(int index, bool down) {
  const auto i = static_cast<std::size_t>(index);
  // The game reads the buttons once a frame: a press must last into the next tick.
  if (!down && pressedThisTick_[i]) {
    releaseDue_[i] = true;
    return;
  }
  pressedThisTick_[i] = down;
  releaseDue_[i] = false;
  releaseNow_[i] = false;
  pc_.mouse.setButton(index, down);
}

// 0 stands for a random entry and leaves the count where it was.
void SdlController::typeNumber(int number) {
  for (; typedDigits_ > 0; --typedDigits_) toType_.push_back({platform::scan::kBackspace});
  const std::string digits = std::to_string(number);
  for (const char digit : digits) toType_.push_back(strokeFor(digit));
  typedDigits_ = static_cast<int>(digits.size());
  if (number > 0) lastNumber_ = number;
}

void SdlController::handOver(platform::PitTime tickStart) {
  for (std::size_t i = 0; i < releaseNow_.size(); ++i) {
    if (releaseNow_[i]) pc_.mouse.setButton(static_cast<int>(i), false);
  }
  releaseNow_ = std::exchange(releaseDue_, {});
  pressedThisTick_ = {};
  typing_.startAt(tickStart);
  for (const KeyStroke& stroke : toType_) {
    typing_.key(stroke);
    typing_.wait(kTicksBetweenTypedKeys);
  }
  toType_.clear();
  typing_.runDue(tickStart, pc_);
  moveByStick();
}

void SdlController::moveByStick() {
  // One mickey a pixel across, two a pixel down, as the mouse driver counts them.
  mickeyRestX_ += tilt(stick_[0]) * kFullTiltPixels;
  mickeyRestY_ += tilt(stick_[1]) * kFullTiltPixels * 2.0f;
  const float dx = std::trunc(mickeyRestX_);
  const float dy = std::trunc(mickeyRestY_);
  mickeyRestX_ -= dx;
  mickeyRestY_ -= dy;
  if (dx != 0 || dy != 0) pc_.mouse.move(static_cast<int>(dx), static_cast<int>(dy));
}

}  // namespace wtp1::host

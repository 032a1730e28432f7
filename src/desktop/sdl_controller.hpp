#pragma once
// Game controllers (SDL's game controller interface) as the player's mouse and keys:
//   left stick   the mouse's motion (with a dead zone)     d-pad   the arrow keys
//   A            the left button and Enter                  B       the right button
//   Back         Esc                                        Start   F1, then B
//   X            types the number after the one it typed last (1 first), in place of it
//   left shoulder the same, the number before
//   Y            types 0 (a random entry on the selection screen)
//   left trigger V, right trigger Shift+P, right shoulder S, left stick click Shift+H,
//   right stick click Space: the letters of the selection screen and of play
// The numbers are the controller's own count: it reads nothing of the game, so a number
// typed on the keyboard in between is not part of it. Choosing (A) or ending (Back) starts
// the count again.
#include <SDL.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "host/input_timeline.hpp"
#include "platform/pc.hpp"
#include "platform/time.hpp"

namespace wtp1::host {

struct SdlControllerCloser {
  void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};

class SdlController {
 public:
  // Without SDL's game controller subsystem there are no controllers, and nothing else changes.
  explicit SdlController(platform::Pc& pc);
  ~SdlController();
  SdlController(const SdlController&) = delete;
  SdlController& operator=(const SdlController&) = delete;

  // A controller's event (buttons, sticks, one plugged in or taken away); false for any other.
  bool handle(const SDL_Event& event);
  // At the first turn of each timer tick, after that tick's events: the stick's motion, the
  // button releases held over so the game sees every press, and the typed keys that are due.
  void handOver(platform::PitTime tickStart);

  // The share of the stick's travel around the middle that moves nothing.
  static constexpr int kDeadZone = 8000;
  // Pixels a tick with the stick pushed all the way (about 220 pixels a second).
  static constexpr float kFullTiltPixels = 12.0f;

 private:
  void open(int deviceIndex);
  void button(SDL_GameControllerButton which, bool down);
  void axis(SDL_GameControllerAxis which, int value);
  void mouseButton(int index, bool down);
  void key(std::uint8_t scanCode, bool extended, bool down);
  void typeNumber(int number);
  void moveByStick();

  platform::Pc& pc_;
  bool initialised_ = false;
  std::map<SDL_JoystickID, std::unique_ptr<SDL_GameController, SdlControllerCloser>> open_;
  InputTimeline typing_;
  std::vector<KeyStroke> toType_;
  std::array<bool, 2> pressedThisTick_{};  // left, right mouse button
  std::array<bool, 2> releaseDue_{};       // released in the tick it was pressed in
  std::array<bool, 2> releaseNow_{};       // ... the tick before: released at this hand-over
  int lastNumber_ = 0;                     // the number X typed last; 0: none yet
  int typedDigits_ = 0;  // what the field holds of it, for the Backspaces that clear it
  std::array<int, 2> stick_{};
  std::array<bool, 2> triggerPulled_{};  // left, right
  float mickeyRestX_ = 0;
  float mickeyRestY_ = 0;
};

}  // namespace wtp1::host

#pragma once
// The page's front end for real play: shows the VGA stand-in's screen on the canvas and feeds
// it the browser's keys, mouse (through Pointer Lock) and touches, on the real clock. The picture
// is drawn at the browser's next animation frame after what the screen shows may have changed.
#include <emscripten/html5.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/input_policy.hpp"
#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "web/dom_keys.hpp"
#include "web/touch_gestures.hpp"
#include "web/web_audio.hpp"

namespace wtp1::web {

class WebHost final : public platform::HostHooks {
 public:
  WebHost(platform::Pc& pc, WebAudioOutput& audio);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void service(platform::PitTime now) override;
  // The turns the page needs: at each timer tick (input goes over then), and when the sound
  // wants more samples. Nothing else needs one: the picture is drawn at animation frames.
  platform::PitTime nextDeadline(platform::PitTime now) const override;
  platform::PitTime longestStep() const override { return platform::kPitHz; }
  // At an animation frame: renders the shown page if the display may have changed since the
  // last one, and puts it on the canvas if the picture did change.
  void drawFrame();

 private:
  struct Input {
    enum class Kind { KeyDown, KeyUp, Motion, Place, MoveTo, Button, ReleaseButtons } kind;
    PcKey key{0, false};
    int character = -1;  // code page 437, or -1: the key alone
    int dx = 0;          // Motion: mickeys; Place, MoveTo: the screen pixel
    int dy = 0;
    int button = 0;
    bool down = false;
  };

  static EM_BOOL onKeyDown(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL onKeyUp(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
  static EM_BOOL onPointerLock(int type, const EmscriptenPointerlockChangeEvent* e, void* self);
  static EM_BOOL onBlur(int type, const EmscriptenFocusEvent* e, void* self);
  static EM_BOOL onFrame(double time, void* self);

  EM_BOOL keyDown(const EmscriptenKeyboardEvent& e);
  EM_BOOL keyUp(const EmscriptenKeyboardEvent& e);
  void mouseMotion(const EmscriptenMouseEvent& e);
  void touch(int type, const EmscriptenTouchEvent& e);
  void queuePointer(const std::vector<PointerAction>& actions);
  void tellTextWanted();
  void requestFrame();
  void handOverInput();
  void apply(const Input& input);
  void releaseAll();
  void releaseButtons();

  platform::Pc& pc_;
  WebAudioOutput& audio_;
  std::deque<Input> queue_;
  platform::VideoFrame frame_;
  platform::VideoFrame shownFrame_;
  std::vector<std::uint32_t> rgba_;  // the canvas's pixels, one word each (R in the low byte)
  std::uint64_t requestedGeneration_ = ~std::uint64_t{0};  // display generations
  std::uint64_t drawnGeneration_ = ~std::uint64_t{0};
  host::TickHandOver handOver_;
  long frameRequest_ = 0;  // the browser's id of the animation frame asked for; 0: none
  bool pointerLocked_ = false;
  bool drawnOnce_ = false;
  std::array<bool, 256> held_{};  // index: scan code | 0x80 for extended keys
  host::MickeyScale mickeys_;
  TouchGestures touches_;
  bool textWanted_ = false;
};

}  // namespace wtp1::web

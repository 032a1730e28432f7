#include "web/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.hpp"

namespace wtp1::web {

namespace {

constexpr const char* kCanvas = "#canvas";

// Draws RGBA pixels on the canvas at their own size; the page's CSS scales them.
EM_JS(void, wtp1_put_frame, (const std::uint32_t* rgba, int width, int height), {
  Module.wtp1Page.putFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

// The next animation frame of the browser calls wtp1_draw_frame (web_main.cpp), once however
// often this is asked before it comes.
EM_JS(void, wtp1_request_frame, (), {
  if (Module.wtp1FrameRequested) return;
  Module.wtp1FrameRequested = true;
  requestAnimationFrame(function() {
    Module.wtp1FrameRequested = false;
    Module._wtp1_draw_frame();
  });
});

// The game reads a name: the page may bring up the phone's own keyboard.
EM_JS(void, wtp1_text_wanted, (int wanted), { Module.wtp1Page.textWanted(Boolean(wanted)); });

bool pointerLockActive() {
  EmscriptenPointerlockChangeEvent status{};
  return emscripten_get_pointerlock_status(&status) == EMSCRIPTEN_RESULT_SUCCESS &&
         status.isActive != 0;
}

std::size_t heldIndex(const PcKey& key) {
  return key.scanCode | (key.extended ? 0x80u : 0u);
}

bool samePicture(const platform::VideoFrame& a, const platform::VideoFrame& b) {
  return a.width == b.width && a.height == b.height && a.palette == b.palette &&
         a.pixels == b.pixels;
}

// Windows reports AltGr (the '@' of a German keyboard) as Ctrl+Alt.
bool altGraph(const EmscriptenKeyboardEvent& e) {
  return e.ctrlKey && e.altKey;
}

// The code page 437 character a key types, when it types exactly one.
int typedCharacter(const EmscriptenKeyboardEvent& e) {
  if (e.metaKey || ((e.ctrlKey || e.altKey) && !altGraph(e))) return -1;
  const std::string_view key(e.key);
  if (key.empty()) return -1;
  std::size_t pos = 0;
  const char32_t c = platform::decodeUtf8At(key, pos);
  if (pos != key.size() || c < 0x20) return -1;  // a named key ("Enter") or several characters
  const auto code = platform::cp437FromUnicode(c);
  return code ? *code : -1;
}

// Browser shortcuts with Ctrl or the meta key (reload, close the tab) stay the browser's.
bool browserShortcut(const EmscriptenKeyboardEvent& e) {
  const std::string_view code(e.code);
  return e.metaKey || (e.ctrlKey && !altGraph(e) && code.starts_with("Key"));
}

}  // namespace

WebHost::WebHost(platform::Pc& pc, WebAudioOutput& audio) : pc_(pc), audio_(audio) {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &onKeyDown);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &onKeyUp);
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, &onMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, &onMouse);
  // Taken from the browser: no page scroll or zoom, no mouse events made up from them.
  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &onTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &onTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &onTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &onTouch);
  emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE,
                                            &onPointerLock);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &onBlur);
  wtp1_request_frame();
}

WebHost::~WebHost() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE,
                                            nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  if (pointerLocked_) emscripten_exit_pointerlock();
  if (textWanted_) wtp1_text_wanted(0);
}

void WebHost::service(platform::PitTime now) {
  // Input goes over at the first turn of each timer tick, as in the window.
  const platform::PitTime tick = now / platform::kPitPerTick;
  if (tick != inputTick_) handOverInput();
  inputTick_ = tick;
  if (touches_.following()) queuePointer(touches_.tick(emscripten_get_now()));
  if (pc_.keyboard.textWanted() != textWanted_) tellTextWanted();
  // Most writes go to pages not shown: only a change of what is displayed asks for a frame.
  const std::uint64_t generation = pc_.vga.displayGeneration();
  if (generation != requestedGeneration_) {
    requestedGeneration_ = generation;
    wtp1_request_frame();
  }
  audio_.pump(now);
}

platform::PitTime WebHost::nextDeadline(platform::PitTime now) const {
  const platform::PitTime nextTick = (now / platform::kPitPerTick + 1) * platform::kPitPerTick;
  return std::min(nextTick, std::max(audio_.nextPump(), now + 1));
}

void WebHost::handOverInput() {
  std::array<bool, 2> buttonChanged{};
  while (!queue_.empty()) {
    const Input& input = queue_.front();
    // The game reads the buttons once a frame: a second change waits for the next tick.
    if (input.kind == Input::Kind::Button) {
      if (std::exchange(buttonChanged[static_cast<std::size_t>(input.button)], true)) return;
    }
    apply(input);
    queue_.pop_front();
  }
}

void WebHost::apply(const Input& input) {
  switch (input.kind) {
    case Input::Kind::KeyDown:
      if (input.character >= 0) {
        pc_.keyboard.pressWithCharacter(input.key.scanCode, input.key.extended,
                                        static_cast<std::uint8_t>(input.character));
      } else {
        pc_.keyboard.press(input.key.scanCode, input.key.extended);
      }
      break;
    case Input::Kind::KeyUp:
      pc_.keyboard.release(input.key.scanCode, input.key.extended);
      break;
    case Input::Kind::Motion:
      pc_.mouse.move(input.dx, input.dy);
      break;
    case Input::Kind::Place:
      // A finger put down: the pointer is there at once, as the program would set it.
      pc_.mouse.setPosition(input.dx, input.dy);
      break;
    case Input::Kind::MoveTo:
      pc_.mouse.moveTo(input.dx, input.dy);
      break;
    case Input::Kind::Button:
      pc_.mouse.setButton(input.button, input.down);
      break;
    case Input::Kind::ReleaseButtons:
      releaseButtons();
      break;
  }
}

// Queued in the order of the events: a key pressed after the focus went, before the next tick,
// stays down until its own release (released at the tick, its release would be dropped as that
// of a key not down, and the PC would hold it for good).
void WebHost::releaseAll() {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (!held_[i]) continue;
    held_[i] = false;
    queue_.push_back(
        {Input::Kind::KeyUp, PcKey{static_cast<std::uint8_t>(i & 0x7F), (i & 0x80) != 0}});
  }
  queue_.push_back({Input::Kind::ReleaseButtons});
}

void WebHost::releaseButtons() {
  pc_.mouse.setButton(0, false);
  pc_.mouse.setButton(1, false);
}

EM_BOOL WebHost::keyDown(const EmscriptenKeyboardEvent& e) {
  const std::string_view code(e.code);
  // Alt+Enter (full screen) belongs to the page; Ctrl+F10 lets the mouse go, as in the window.
  if (code == "Enter" && e.altKey) return EM_FALSE;
  if (code == "F10" && e.ctrlKey) {
    if (pointerLocked_) emscripten_exit_pointerlock();
    return EM_TRUE;
  }
  // Esc while the mouse is taken only gives it back, as browsers do; the game does not see it.
  // Asked of the document itself: the change event of a lock just taken may still be on its way.
  if (code == "Escape" && pointerLockActive()) {
    emscripten_exit_pointerlock();
    return EM_TRUE;
  }
  if (browserShortcut(e)) return EM_FALSE;
  const int character = typedCharacter(e);
  const auto key = pcKeyFromDomCode(code);
  if (!key) {
    // A character from no key of the PC's (an on-screen keyboard, an input method) arrives as
    // the window's text input does: without a key.
    if (character < 0) return EM_FALSE;
    queue_.push_back({Input::Kind::KeyDown, PcKey{0, false}, character});
    return EM_TRUE;
  }
  held_[heldIndex(*key)] = true;
  queue_.push_back({Input::Kind::KeyDown, *key, character});
  return EM_TRUE;
}

EM_BOOL WebHost::keyUp(const EmscriptenKeyboardEvent& e) {
  const auto key = pcKeyFromDomCode(e.code);
  if (!key || !held_[heldIndex(*key)]) return EM_FALSE;
  held_[heldIndex(*key)] = false;
  queue_.push_back({Input::Kind::KeyUp, *key});
  return EM_TRUE;
}

void WebHost::mouseMotion(const EmscriptenMouseEvent& e) {
  double width = 0;
  double height = 0;
  emscripten_get_element_css_size(kCanvas, &width, &height);
  // One mickey per screen pixel across, two per pixel down, as the driver counts them.
  mickeyRestX_ += static_cast<double>(e.movementX) * 320.0 / std::max(width, 1.0);
  mickeyRestY_ += static_cast<double>(e.movementY) * 400.0 / std::max(height, 1.0);
  const double dx = std::trunc(mickeyRestX_);
  const double dy = std::trunc(mickeyRestY_);
  mickeyRestX_ -= dx;
  mickeyRestY_ -= dy;
  if (dx == 0 && dy == 0) return;
  Input motion{Input::Kind::Motion};
  motion.dx = static_cast<int>(dx);
  motion.dy = static_cast<int>(dy);
  queue_.push_back(motion);
}

void WebHost::touch(int type, const EmscriptenTouchEvent& e) {
  double width = 0;
  double height = 0;
  emscripten_get_element_css_size(kCanvas, &width, &height);
  const CssSize canvas{width, height};
  for (int i = 0; i < e.numTouches; ++i) {
    const EmscriptenTouchPoint& t = e.touches[i];
    if (!t.isChanged) continue;
    const CssPoint at{static_cast<double>(t.targetX), static_cast<double>(t.targetY)};
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        queuePointer(touches_.begin(t.identifier, at, canvas, emscripten_get_now()));
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        queuePointer(touches_.move(t.identifier, at, canvas));
        break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
        queuePointer(touches_.end(t.identifier, at, canvas));
        break;
      default:
        queuePointer(touches_.cancel(t.identifier));
    }
  }
}

void WebHost::queuePointer(const std::vector<PointerAction>& actions) {
  for (const PointerAction& action : actions) {
    Input input{Input::Kind::Button};
    switch (action.kind) {
      case PointerAction::Kind::Place:
        input.kind = Input::Kind::Place;
        break;
      case PointerAction::Kind::MoveTo:
        input.kind = Input::Kind::MoveTo;
        break;
      case PointerAction::Kind::Button:
        break;
    }
    input.dx = action.x;
    input.dy = action.y;
    input.button = action.button;
    input.down = action.down;
    queue_.push_back(input);
  }
}

void WebHost::tellTextWanted() {
  textWanted_ = pc_.keyboard.textWanted();
  wtp1_text_wanted(textWanted_ ? 1 : 0);
}

EM_BOOL WebHost::onKeyDown(int, const EmscriptenKeyboardEvent* e, void* self) {
  return static_cast<WebHost*>(self)->keyDown(*e);
}

EM_BOOL WebHost::onKeyUp(int, const EmscriptenKeyboardEvent* e, void* self) {
  return static_cast<WebHost*>(self)->keyUp(*e);
}

EM_BOOL WebHost::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    if (host.pointerLocked_) host.mouseMotion(*e);
    return EM_FALSE;
  }
  const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  if (!host.pointerLocked_) {
    // The click that takes the mouse is not the game's, as in the window.
    if (down) emscripten_request_pointerlock(kCanvas, EM_FALSE);
    return EM_FALSE;
  }
  if (e->button != 0 && e->button != 2) return EM_FALSE;
  Input button{Input::Kind::Button};
  button.button = e->button == 0 ? 0 : 1;
  button.down = down;
  host.queue_.push_back(button);
  return EM_TRUE;
}

EM_BOOL WebHost::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  static_cast<WebHost*>(self)->touch(type, *e);
  return EM_TRUE;
}

EM_BOOL WebHost::onPointerLock(int, const EmscriptenPointerlockChangeEvent* e, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  host.pointerLocked_ = e->isActive != 0;
  return EM_FALSE;
}

EM_BOOL WebHost::onBlur(int, const EmscriptenFocusEvent*, void* self) {
  static_cast<WebHost*>(self)->releaseAll();
  return EM_FALSE;
}

void WebHost::drawFrame() {
  const std::uint64_t generation = pc_.vga.displayGeneration();
  if (drawnOnce_ && generation == drawnGeneration_) return;
  drawnGeneration_ = generation;
  pc_.vga.renderFrame(frame_);
  // A page shown again, a palette entry no pixel uses: the canvas keeps its picture.
  if (drawnOnce_ && samePicture(frame_, shownFrame_)) return;
  drawnOnce_ = true;
  std::swap(frame_, shownFrame_);
  const platform::VideoFrame& frame = shownFrame_;
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const platform::Rgb& c = frame.palette[i];
    colours[i] = 0xFF000000u | (std::uint32_t{c[2]} << 16) | (std::uint32_t{c[1]} << 8) | c[0];
  }
  rgba_.resize(frame.pixels.size());
  std::transform(frame.pixels.begin(), frame.pixels.end(), rgba_.begin(),
                 [&colours](std::uint8_t index) { return colours[index]; });
  wtp1_put_frame(rgba_.data(), frame.width, frame.height);
}

}  // namespace wtp1::web

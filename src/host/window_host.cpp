/*
 * Shows the PC's VGA picture in an SDL window and hands the host's input to the PC. service drives
 * it: on the first call in a timer tick handOverInput works through SDL's events, then a changed
 * picture is drawn, and last a close request leaves as WindowClosed. A key that should produce a
 * character waits in pendingKey_ for its text event, and goes over alone if none comes. held_
 * records the keys handed over as down, so that losing the focus can release them. The window's
 * mouse events reach the PC only while the mouse is captured.
 */
#include "host/window_host.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/codepage.hpp"
#include "platform/program_end.hpp"

namespace wtp1::host {

namespace {

constexpr const char* kTitle = "WTP1 \xE2\x80\x93 Wimmo Tolvaris Puzzle";
constexpr platform::PitTime kFramePeriod = platform::kPitHz / 70;

// Only these keys are held back for a text event by handleKeyDown; with Ctrl, Alt or the GUI key
// down the key goes over at once by its scan code.
bool producesText(const SDL_Keysym& key) {
  if ((key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return false;
  return key.sym >= 0x20 && key.sym < 0x7F;
}

// Scan code 0x1C gives index 0x1C, its extended twin 0x9C. Scan codes must stay below 0x80, or the
// two ranges would mix; releaseAllKeys takes the index apart with the same bits.
std::size_t heldIndex(const PcKey& key) {
  return key.scanCode | (key.extended ? 0x80u : 0u);
}

// 0 left, 1 right, -1 for anything that is not one of the game's buttons.
int gameButton(const SDL_Event& event) {
  if (event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP) return -1;
  if (event.button.button == SDL_BUTTON_LEFT) return 0;
  if (event.button.button == SDL_BUTTON_RIGHT) return 1;
  return -1;
}

// The palette counts as well: a fade changes the colours without touching a pixel.
bool samePicture(const platform::VideoFrame& a, const platform::VideoFrame& b) {
  return a.width == b.width && a.height == b.height && a.palette == b.palette &&
         a.pixels == b.pixels;
}

}  // namespace

// A driver named in SDL_VIDEODRIVER passes even without a display, which lets the offscreen and
// dummy drivers be used on request.
void WindowHost::checkDisplay() {
  const bool chosen = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (!chosen && SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
    throw HostUnavailable("no display available");
  }
}

WindowHost::WindowHost(platform::Pc& pc, const WindowPlacement& start) : pc_(pc) {
  checkDisplay();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw HostUnavailable(std::string("no display available (") + SDL_GetError() + ")");
  }
  // Without a display SDL falls back to drivers that show nothing; only take them when asked.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw HostUnavailable("no display available");
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (start.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const SDL_Point at = openingPosition(start);
  window_.reset(SDL_CreateWindow(kTitle, at.x, at.y, start.width, start.height, flags));
  if (!window_) {
    // The text is copied first because shutting SDL down may replace it. A throwing constructor
    // gets no destructor call, so each failure has to end the video subsystem itself.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw HostUnavailable("no display available (" + why + ")");
  }
  keeper_.emplace(window_.get(), start);
  // SDL reads this hint when a texture is created, so it has to be set before the first present.
  // "0" picks the nearest pixel and keeps the edges sharp.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) {
    const std::string why = SDL_GetError();
    window_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw HostUnavailable("cannot draw into the window (" + why + ")");
  }
  SDL_StartTextInput();
  present();
}

// The order matters: a texture belongs to its renderer and the renderer to its window. Left to the
// members' own destruction, they would go only after the video subsystem had ended.
WindowHost::~WindowHost() {
  setMouseCaptured(false);
  SDL_StopTextInput();
  texture_.reset();
  renderer_.reset();
  keeper_.reset();
  window_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowHost::service(platform::PitTime now) {
  // Input goes over at the first turn of each timer tick, as the headless script's does. The
  // frame loops look for it right after the tick; a key that came in later, while the frame's
  // release wait polls, would be taken and thrown away there.
  const platform::PitTime tick = now / platform::kPitPerTick;
  // The tick's start goes over instead of now, so the time given does not depend on how late in
  // the tick service was called. inputTick_ starts at -1, so that tick 0 gets its input too.
  const bool closeRequested = tick != inputTick_ && handOverInput(tick * platform::kPitPerTick);
  inputTick_ = tick;
  const bool changed = pc_.vga.generation() != shownGeneration_;
  // A change that comes too soon is not lost: shownGeneration_ and forcePresent_ stay as they are
  // until present runs, and a later call draws it.
  if ((changed || forcePresent_) && now - lastPresent_ >= kFramePeriod) {
    present();
    lastPresent_ = now;
  }
  // Comes last, after the input and the picture are dealt with. It is thrown once only, so the
  // code that catches it can still have service called while the program ends.
  if (closeRequested && !closeDelivered_) {
    closeDelivered_ = true;
    throw platform::WindowClosed();
  }
}

bool WindowHost::handOverInput(platform::PitTime tickStart) {
  bool closeRequested = false;
  std::array<bool, 2> buttonChanged{};
  SDL_Event event;
  while (nextEvent(event)) {
    // The game reads the buttons once a frame: a second change waits for the next tick.
    const int button = mouseCaptured_ ? gameButton(event) : -1;
    // Left pressed, released and pressed in one tick: the press goes over, the release is held
    // back and the second press stays in SDL's queue. The next tick starts with the release, and
    // the second press waits once more.
    if (button >= 0 && std::exchange(buttonChanged[static_cast<std::size_t>(button)], true)) {
      heldBack_ = event;
      break;
    }
    if (event.type == SDL_QUIT) closeRequested = true;
    // A text event follows its key directly, so another key event means that no character came.
    // Flushing first keeps the keys in the order they were struck.
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) flushPendingKey();
    handleEvent(event);
  }
  flushPendingKey();
  controller_.handOver(tickStart);
  return closeRequested;
}

// The held-back event is older than anything still in SDL's queue and must come first. One slot is
// enough, as handOverInput stops as soon as it fills it.
bool WindowHost::nextEvent(SDL_Event& event) {
  if (heldBack_) {
    event = *std::exchange(heldBack_, std::nullopt);
    return true;
  }
  return SDL_PollEvent(&event) != 0;
}

void WindowHost::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      handleKeyDown(event.key);
      break;
    case SDL_KEYUP:
      handleKeyUp(event.key);
      break;
    case SDL_TEXTINPUT:
      handleText(event.text.text);
      break;
    case SDL_MOUSEMOTION:
      handleMotion(event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (!mouseCaptured_) {
        if (down) setMouseCaptured(true);  // the click that captures is not the game's
        break;
      }
      if (event.button.button == SDL_BUTTON_LEFT) pc_.mouse.setButton(0, down);
      if (event.button.button == SDL_BUTTON_RIGHT) pc_.mouse.setButton(1, down);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          setMouseCaptured(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          setMouseCaptured(false);
          releaseAllKeys();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The window may have lost its contents while the PC's picture is unchanged; without the
          // force, present would find nothing to do.
          forcePresent_ = true;
          break;
        default:
          break;
      }
      break;
    default:
      controller_.handle(event);
      break;
  }
}

void WindowHost::handleKeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keysym& sym = key.keysym;
  // Both host shortcuts return before held_ is set, so the PC sees neither press. Repeats are
  // swallowed, or holding Alt+Enter would switch back and forth.
  if (sym.scancode == SDL_SCANCODE_RETURN && (sym.mod & KMOD_ALT) != 0) {
    if (key.repeat == 0) toggleFullscreen();
    return;
  }
  if (sym.scancode == SDL_SCANCODE_F10 && (sym.mod & KMOD_CTRL) != 0) {
    setMouseCaptured(false);
    return;
  }
  const auto pcKey = pcKeyFromSdl(sym.scancode);
  if (!pcKey) return;
  held_[heldIndex(*pcKey)] = true;
  if (producesText(sym)) {
    pendingKey_ = pcKey;  // the character follows as text input, in the host's layout
    return;
  }
  pc_.keyboard.press(pcKey->scanCode, pcKey->extended);
}

// One text event can carry several characters; each goes over with the waiting key's scan code, or
// with scan code 0 when no key waits.
void WindowHost::handleText(const char* utf8) {
  const std::string cp437 = platform::cp437FromUtf8(utf8);
  const PcKey key = pendingKey_.value_or(PcKey{0, false});
  pendingKey_.reset();
  if (cp437.empty()) {
    pc_.keyboard.press(key.scanCode, key.extended);  // nothing in code page 437: the key alone
    return;
  }
  for (const char c : cp437) {
    pc_.keyboard.pressWithCharacter(key.scanCode, key.extended, static_cast<std::uint8_t>(c));
  }
}

void WindowHost::flushPendingKey() {
  if (!pendingKey_) return;
  pc_.keyboard.press(pendingKey_->scanCode, pendingKey_->extended);
  pendingKey_.reset();
}

void WindowHost::handleKeyUp(const SDL_KeyboardEvent& key) {
  const auto pcKey = pcKeyFromSdl(key.keysym.scancode);
  // A key that held_ does not know, such as one already let go by releaseAllKeys, is not released
  // a second time.
  if (!pcKey || !held_[heldIndex(*pcKey)]) return;
  flushPendingKey();
  held_[heldIndex(*pcKey)] = false;
  pc_.keyboard.release(pcKey->scanCode, pcKey->extended);
}

void WindowHost::releaseAllKeys() {
  flushPendingKey();
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (!held_[i]) continue;
    held_[i] = false;
    // Index 0x9C becomes scan code 0x1C, extended.
    pc_.keyboard.release(static_cast<std::uint8_t>(i & 0x7F), (i & 0x80) != 0);
  }
}

void WindowHost::handleMotion(const SDL_MouseMotionEvent& motion) {
  if (!mouseCaptured_) return;
  const SDL_Rect rect = screenRect();
  // One mickey per screen pixel across, two per pixel down, as the driver counts them.
  mickeyRestX_ +=
      static_cast<float>(motion.xrel) * 320.0f / static_cast<float>(std::max(rect.w, 1));
  mickeyRestY_ +=
      static_cast<float>(motion.yrel) * 400.0f / static_cast<float>(std::max(rect.h, 1));
  const float dx = std::trunc(mickeyRestX_);
  const float dy = std::trunc(mickeyRestY_);
  mickeyRestX_ -= dx;
  mickeyRestY_ -= dy;
  if (dx != 0 || dy != 0) pc_.mouse.move(static_cast<int>(dx), static_cast<int>(dy));
}

void WindowHost::setMouseCaptured(bool captured) {
  if (captured == mouseCaptured_) return;
  mouseCaptured_ = captured;
  SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
}

void WindowHost::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  forcePresent_ = true;
}

SDL_Rect WindowHost::screenRect() const {
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  // Every mode fills a 4:3 picture, as on a monitor of the time.
  const int width = std::min(w, h * 4 / 3);
  const int height = width * 3 / 4;
  return {(w - width) / 2, (h - height) / 2, width, height};
}

// argb_ always changes size together with the texture, as present writes one entry for each pixel
// of the frame without checking the room.
void WindowHost::ensureTexture(int width, int height) {
  if (texture_ && width == textureWidth_ && height == textureHeight_) return;
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, width, height));
  textureWidth_ = width;
  textureHeight_ = height;
  argb_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void WindowHost::present() {
  // Noted even if the picture proves to be the same, so that service does not render it again
  // before the next change.
  shownGeneration_ = pc_.vga.generation();
  const bool forced = std::exchange(forcePresent_, false);
  pc_.vga.renderFrame(frame_);
  // Most writes to video memory go to the pages not shown: the picture is sent only when it
  // changed, as that costs far more than the comparison.
  if (!forced && samePicture(frame_, shownFrame_)) return;
  // Swapping makes the new picture the one to compare with next time and keeps the old buffer for
  // reuse.
  std::swap(frame_, shownFrame_);
  const platform::VideoFrame& frame = shownFrame_;
  ensureTexture(frame.width, frame.height);
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto& c = frame.palette[i];
    // Palette entry 0x12, 0x34, 0x56 becomes 0xFF123456, fully opaque.
    colours[i] = 0xFF000000u | (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2];
  }
  std::transform(frame.pixels.begin(), frame.pixels.end(), argb_.begin(),
                 [&colours](std::uint8_t index) { return colours[index]; });
  SDL_UpdateTexture(texture_.get(), nullptr, argb_.data(), frame.width * 4);
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  const SDL_Rect dst = screenRect();
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
  SDL_RenderPresent(renderer_.get());
}

}  // namespace wtp1::host

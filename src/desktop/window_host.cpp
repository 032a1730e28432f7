#include "desktop/window_host.hpp"

#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.hpp"
#include "platform/program_end.hpp"

namespace wtp1::host {

namespace {

// ASCII: SDL hands the title to X as WM_NAME of type STRING (Latin-1) with the bytes as given,
// so a window manager that reads WM_NAME would show a dash's UTF-8 as three Latin-1 characters.
constexpr const char* kTitle = "WTP1 - Wimmo Tolvaris Puzzle";
constexpr platform::PitTime kFramePeriod = platform::kPitHz / 70;

// A key whose character comes as text input, in the host's layout: any printable one (ü on a
// German keyboard too), also with AltGr (the right Alt, or X's mode switch) for @ or {.
// A key with no symbol in the layout is a dead key, whose character comes with the next one.
bool producesText(const SDL_Keysym& key) {
  if ((key.mod & (KMOD_CTRL | KMOD_LALT | KMOD_GUI)) != 0) return false;
  if (key.sym == SDLK_UNKNOWN || key.sym == SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN)) {
    return true;
  }
  const bool named = (key.sym & SDLK_SCANCODE_MASK) != 0;
  return !named && key.sym >= 0x20 && key.sym != SDLK_DELETE;
}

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

// The source pixel a scaled pixel shows: the one under its centre, in 16.16 fixed point as SDL's
// own stretch takes it, so both paths show the same picture.
int sampled(int scaled, int sourceSize, int scaledSize) {
  const std::int64_t step = (std::int64_t{sourceSize} << 16) / scaledSize;
  return static_cast<int>((step / 2 + scaled * step) >> 16);
}

bool samePicture(const platform::VideoFrame& a, const platform::VideoFrame& b) {
  return a.width == b.width && a.height == b.height && a.palette == b.palette &&
         a.pixels == b.pixels;
}

bool environmentForcesSoftwareGl() {
  const char* always = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (always != nullptr && *always != '\0' && std::string_view(always) != "0") return true;
  const char* gallium = SDL_getenv("GALLIUM_DRIVER");
  if (gallium == nullptr) return false;
  constexpr std::array<std::string_view, 3> kRasterisers = {"llvmpipe", "softpipe", "swrast"};
  return std::ranges::find(kRasterisers, std::string_view(gallium)) != kRasterisers.end();
}

bool openableRenderNode() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") && ::access(entry.path().c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

// The window's X display, or none under another video driver.
Display* x11Display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

// libX11 is loaded already, as SDL talks to the server through it; looking its functions up
// keeps the program from linking it.
template <typename Function>
Function* x11Function(const char* name) {
  void* x11 = SDL_LoadObject("libX11.so.6");
  if (x11 == nullptr) return nullptr;
  auto* function = reinterpret_cast<Function*>(SDL_LoadFunction(x11, name));
  SDL_UnloadObject(x11);  // SDL's own reference keeps it loaded
  return function;
}

// Whether the window's X server lets GL render directly.
bool x11DirectRendering(SDL_Window* window) {
  Display* display = x11Display(window);
  auto* query = x11Function<int(Display*, const char*, int*, int*, int*)>("XQueryExtension");
  if (display == nullptr || query == nullptr) return false;
  return std::ranges::any_of(std::array{"DRI3", "DRI2"}, [&](const char* extension) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    return query(display, extension, &opcode, &event, &error) != 0;
  });
}

// Whether no window manager runs (none owns the WM_S0 selection). Then nobody carries out a
// request for full screen, and the window keeps its size while SDL draws for the display's.
bool unmanagedX11Window(SDL_Window* window) {
  Display* display = x11Display(window);
  auto* intern = x11Function<Atom(Display*, const char*, Bool)>("XInternAtom");
  auto* owner = x11Function<::Window(Display*, Atom)>("XGetSelectionOwner");
  if (display == nullptr || intern == nullptr || owner == nullptr) return false;
  return owner(display, intern(display, "WM_S0", False)) == None;
}

GraphicsFacts graphicsFacts(SDL_Window* window) {
  GraphicsFacts facts;
  facts.softwareForced = environmentForcesSoftwareGl();
  std::error_code ec;
  facts.nvidiaDevice = std::filesystem::exists("/dev/nvidiactl", ec);
  facts.renderNode = openableRenderNode();
  facts.x11 = std::string_view(SDL_GetCurrentVideoDriver()) == "x11";
  facts.x11DirectRendering = facts.x11 && x11DirectRendering(window);
  return facts;
}

}  // namespace

bool useSoftwareRenderer(RendererChoice choice, const GraphicsFacts& facts) {
  switch (choice) {
    case RendererChoice::software:
      return true;
    case RendererChoice::accelerated:
      return false;
    case RendererChoice::automatic:
      break;
  }
  if (facts.softwareForced) return true;
  if (facts.nvidiaDevice) return false;
  // Mesa draws on a GPU only through a render node, and under X only where the server lets
  // it render directly (Xvfb and remote displays do not).
  return !facts.renderNode || (facts.x11 && !facts.x11DirectRendering);
}

void WindowHost::checkDisplay() {
  const bool chosen = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (!chosen && SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
    throw HostUnavailable("no display available");
  }
}

WindowHost::WindowHost(platform::Pc& pc, const WindowPlacement& start, RendererChoice renderer)
    : pc_(pc) {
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
  const SDL_Point at = openingPosition(start);
  const SDL_Point size = openingSize(start);
  window_.reset(SDL_CreateWindow(kTitle, at.x, at.y, size.x, size.y, flags));
  if (!window_) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw HostUnavailable("no display available (" + why + ")");
  }
  WindowPlacement opened = start;
  opened.width = size.x;
  opened.height = size.y;
  keeper_.emplace(window_.get(), opened, [this] { return fullscreenNow(); });
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  createRenderer(renderer);
  if (software_ ? SDL_GetWindowSurface(window_.get()) == nullptr : !renderer_) {
    const std::string why = SDL_GetError();
    window_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw HostUnavailable("cannot draw into the window (" + why + ")");
  }
  unmanaged_ = unmanagedX11Window(window_.get());
  if (start.fullscreen) toggleFullscreen();
  SDL_StartTextInput();
  present();
}

// The software path draws into the window's own surface, without a renderer.
void WindowHost::createRenderer(RendererChoice choice) {
  software_ = useSoftwareRenderer(choice, graphicsFacts(window_.get()));
  if (!software_) {
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
    if (renderer_) return;
    software_ = true;
  }
  // Else the window's surface would itself be a texture of a GL renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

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
  // X's events are read at every turn, though handed over only once a tick: a key's symbol is
  // looked up when SDL reads its event, and a program that types through a keyboard mapping of
  // the moment (an on-screen keyboard, xdotool) has put the mapping back a few ms later.
  SDL_PumpEvents();
  const bool closeRequested = handOver_.begins(now) && handOverInput();
  const bool changed = pc_.vga.displayGeneration() != shownGeneration_;
  if ((changed || forcePresent_) && now - lastPresent_ >= kFramePeriod) {
    present();
    lastPresent_ = now;
  }
  if (closeRequested && !closeDelivered_) {
    closeDelivered_ = true;
    throw platform::WindowClosed();
  }
}

bool WindowHost::handOverInput() {
  bool closeRequested = false;
  SDL_Event event;
  while (nextEvent(event)) {
    const int button = mouseCaptured_ ? gameButton(event) : -1;
    if (button >= 0 && !handOver_.admitsButtonChange(button)) {
      heldBack_ = event;
      break;
    }
    if (event.type == SDL_QUIT) closeRequested = true;
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) flushPendingKey();
    handleEvent(event);
  }
  flushPendingKey();
  controller_.handOver(handOver_.tickStart());
  return closeRequested;
}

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

void WindowHost::handleText(const char* utf8) {
  const std::string cp437 = platform::cp437FromUtf8(utf8);
  const PcKey key = pendingKey_.value_or(PcKey{0, false});
  pendingKey_.reset();
  if (cp437.empty()) {
    pc_.keyboard.pressWithoutCharacter(key.scanCode, key.extended);  // none in code page 437
    return;
  }
  for (const char c : cp437) {
    pc_.keyboard.pressWithCharacter(key.scanCode, key.extended, static_cast<std::uint8_t>(c));
  }
}

// A key that should have typed a character but brought no text (a dead key) is a key alone:
// the character of the same key on a US keyboard would be one the player never typed.
void WindowHost::flushPendingKey() {
  if (!pendingKey_) return;
  pc_.keyboard.pressWithoutCharacter(pendingKey_->scanCode, pendingKey_->extended);
  pendingKey_.reset();
}

void WindowHost::handleKeyUp(const SDL_KeyboardEvent& key) {
  const auto pcKey = pcKeyFromSdl(key.keysym.scancode);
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
    pc_.keyboard.release(static_cast<std::uint8_t>(i & 0x7F), (i & 0x80) != 0);
  }
}

void WindowHost::handleMotion(const SDL_MouseMotionEvent& motion) {
  if (!mouseCaptured_) return;
  const SDL_Rect rect = screenRect();
  const auto [dx, dy] = mickeys_.scale(motion.xrel, motion.yrel, rect.w, rect.h);
  if (dx != 0 || dy != 0) pc_.mouse.move(dx, dy);
}

void WindowHost::setMouseCaptured(bool captured) {
  if (captured == mouseCaptured_) return;
  mouseCaptured_ = captured;
  SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
}

// Without a window manager full screen is the window laid over the whole display.
// Without a window manager full screen is the window laid over the display, not SDL's flag.
bool WindowHost::fullscreenNow() const {
  if (unmanaged_) return windowedRect_.has_value();
  return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowHost::toggleFullscreen() {
  forcePresent_ = true;
  if (!unmanaged_) {
    const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  if (windowedRect_) {
    SDL_SetWindowSize(window_.get(), windowedRect_->w, windowedRect_->h);
    SDL_SetWindowPosition(window_.get(), windowedRect_->x, windowedRect_->y);
    windowedRect_.reset();
    return;
  }
  SDL_Rect windowed{};
  SDL_GetWindowPosition(window_.get(), &windowed.x, &windowed.y);
  SDL_GetWindowSize(window_.get(), &windowed.w, &windowed.h);
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_.get()), 0), &display) != 0) {
    return;
  }
  windowedRect_ = windowed;
  SDL_SetWindowPosition(window_.get(), display.x, display.y);
  SDL_SetWindowSize(window_.get(), display.w, display.h);
}

SDL_Rect WindowHost::screenRect() const {
  int w = 0;
  int h = 0;
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  } else {
    SDL_GetWindowSizeInPixels(window_.get(), &w, &h);
  }
  // Every mode fills a 4:3 picture, as on a monitor of the time.
  const int width = std::min(w, h * 4 / 3);
  const int height = width * 3 / 4;
  return {(w - width) / 2, (h - height) / 2, width, height};
}

void WindowHost::ensureTexture(int width, int height) {
  if (texture_ && width == textureWidth_ && height == textureHeight_) return;
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, width, height));
  textureWidth_ = width;
  textureHeight_ = height;
  argb_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void WindowHost::present() {
  shownGeneration_ = pc_.vga.displayGeneration();
  const bool forced = std::exchange(forcePresent_, false);
  pc_.vga.renderFrame(frame_);
  // Most writes to video memory go to the pages not shown: the picture is sent only when it
  // changed, as that costs far more than the comparison.
  if (!forced && samePicture(frame_, shownFrame_)) return;
  std::swap(frame_, shownFrame_);
  if (software_) {
    drawIntoWindowSurface(forced);
  } else {
    drawThroughRenderer();
  }
}

void WindowHost::drawThroughRenderer() {
  const platform::VideoFrame& frame = shownFrame_;
  ensureTexture(frame.width, frame.height);
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto& c = frame.palette[i];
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

// One pass from the colour indexes to the scaled picture: each source row is drawn once and
// repeated by copying, where a renderer would first convert the picture and then stretch it.
void WindowHost::drawIntoWindowSurface(bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  const SDL_Rect dst = screenRect();
  if (surface == nullptr || dst.w <= 0 || dst.h <= 0) return;
  if (surface->format->BytesPerPixel != 4) {
    blitIntoWindowSurface(surface, dst);
    return;
  }
  const platform::VideoFrame& frame = shownFrame_;
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto& c = frame.palette[i];
    colours[i] = SDL_MapRGB(surface->format, c[0], c[1], c[2]);
  }
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  columns_.resize(static_cast<std::size_t>(dst.w));
  for (int x = 0; x < dst.w; ++x) {
    columns_[static_cast<std::size_t>(x)] =
        static_cast<std::size_t>(sampled(x, frame.width, dst.w));
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  auto* const top = static_cast<std::uint8_t*>(surface->pixels) +
                    static_cast<std::ptrdiff_t>(dst.y) * surface->pitch + dst.x * 4;
  const std::size_t rowBytes = static_cast<std::size_t>(dst.w) * 4;
  int drawnSource = -1;
  for (int y = 0; y < dst.h; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(top + static_cast<std::ptrdiff_t>(y) * surface->pitch);
    const int source = sampled(y, frame.height, dst.h);
    if (source == drawnSource) {
      std::memcpy(row, top + static_cast<std::ptrdiff_t>(y - 1) * surface->pitch, rowBytes);
      continue;
    }
    const std::uint8_t* pixels = frame.pixels.data() + static_cast<std::size_t>(source) *
                                                           static_cast<std::size_t>(frame.width);
    for (std::size_t x = 0; x < columns_.size(); ++x) row[x] = colours[pixels[columns_[x]]];
    drawnSource = source;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(window_.get());
  } else {
    SDL_UpdateWindowSurfaceRects(window_.get(), &dst, 1);
  }
}

// A window surface of another depth: SDL converts and stretches.
void WindowHost::blitIntoWindowSurface(SDL_Surface* surface, const SDL_Rect& dst) {
  const platform::VideoFrame& frame = shownFrame_;
  argb_.resize(frame.pixels.size());
  std::ranges::transform(frame.pixels, argb_.begin(), [&frame](std::uint8_t index) {
    const auto& c = frame.palette[index];
    return 0xFF000000u | (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2];
  });
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
      argb_.data(), frame.width, frame.height, 32, frame.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (picture == nullptr) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_Rect target = dst;
  SDL_BlitScaled(picture, nullptr, surface, &target);
  SDL_FreeSurface(picture);
  SDL_UpdateWindowSurface(window_.get());
}

}  // namespace wtp1::host

#pragma once
// The window front end: shows the VGA stand-in's screen, feeds it the host's keys and mouse.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "desktop/sdl_controller.hpp"
#include "desktop/sdl_keys.hpp"
#include "desktop/window_settings.hpp"
#include "host/input_policy.hpp"
#include "host/options.hpp"
#include "platform/machine.hpp"
#include "platform/pc.hpp"

namespace wtp1::host {

// No window can be opened here (no display).
class HostUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SdlDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// What the machine offers for GL, as far as it can be told without loading GL.
struct GraphicsFacts {
  bool softwareForced = false;  // LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER naming a rasteriser
  bool nvidiaDevice = false;    // /dev/nvidiactl: NVIDIA's own GL, without DRI
  bool renderNode = false;      // a /dev/dri/renderD* this process may open
  bool x11 = false;
  bool x11DirectRendering = false;  // the X server offers DRI3 or DRI2
};

// Whether the window draws through SDL's software path. Automatic takes it wherever GL would
// be Mesa's software rasteriser (llvmpipe, softpipe, swrast): that costs several times as much
// and starts a thread per core.
bool useSoftwareRenderer(RendererChoice choice, const GraphicsFacts& facts);

class WindowHost final : public platform::HostHooks {
 public:
  WindowHost(platform::Pc& pc, int scale, bool fullscreen,
             RendererChoice renderer = RendererChoice::automatic)
      : WindowHost(pc, WindowPlacement::scaled(scale, fullscreen), renderer) {}
  WindowHost(platform::Pc& pc, const WindowPlacement& start,
             RendererChoice renderer = RendererChoice::automatic);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Throws HostUnavailable when there is no display to open a window on.
  static void checkDisplay();

  void service(platform::PitTime now) override;

  // Draws the screen into the window at once (also used by the benchmark).
  void present();

  // Size, position and full screen now, for the next run.
  WindowPlacement placement() const { return keeper_->current(); }

 private:
  bool handOverInput();  // true when the window was asked to close
  bool nextEvent(SDL_Event& event);
  void handleEvent(const SDL_Event& event);
  void handleKeyDown(const SDL_KeyboardEvent& key);
  void handleKeyUp(const SDL_KeyboardEvent& key);
  void handleText(const char* utf8);
  void flushPendingKey();
  void handleMotion(const SDL_MouseMotionEvent& motion);
  void setMouseCaptured(bool captured);
  void releaseAllKeys();
  void toggleFullscreen();
  bool fullscreenNow() const;
  SDL_Rect screenRect() const;
  void ensureTexture(int width, int height);
  void createRenderer(RendererChoice choice);
  void drawThroughRenderer();
  void drawIntoWindowSurface(bool whole);
  void blitIntoWindowSurface(SDL_Surface* surface, const SDL_Rect& dst);

  platform::Pc& pc_;
  SdlController controller_{pc_};
  std::unique_ptr<SDL_Window, SdlDeleter> window_;
  std::optional<PlacementKeeper> keeper_;
  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
  std::unique_ptr<SDL_Texture, SdlDeleter> texture_;
  bool software_ = false;
  bool unmanaged_ = false;                // an X display without a window manager
  std::optional<SDL_Rect> windowedRect_;  // the window's place before it covered the display
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  platform::VideoFrame frame_;
  platform::VideoFrame shownFrame_;  // what the window shows now
  std::vector<std::uint32_t> argb_;
  std::vector<std::size_t> columns_;  // the source column of each column of the window
  std::uint64_t shownGeneration_ = ~std::uint64_t{0};  // the VGA's display generation then
  platform::PitTime lastPresent_ = 0;
  bool forcePresent_ = true;
  bool mouseCaptured_ = false;
  bool closeDelivered_ = false;
  TickHandOver handOver_;
  std::optional<SDL_Event> heldBack_;  // a button's second change, for the next tick
  std::optional<PcKey> pendingKey_;    // a key whose character the text input still owes us
  std::array<bool, 256> held_{};       // index: scan code | 0x80 for extended keys
  MickeyScale mickeys_;
};

}  // namespace wtp1::host

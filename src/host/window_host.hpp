#pragma once
// The window front end: shows the VGA stand-in's screen, feeds it the host's keys and mouse.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/sdl_controller.hpp"
#include "host/sdl_keys.hpp"
#include "host/window_settings.hpp"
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

class WindowHost final : public platform::HostHooks {
 public:
  WindowHost(platform::Pc& pc, int scale, bool fullscreen)
      : WindowHost(pc, WindowPlacement::scaled(scale, fullscreen)) {}
  WindowHost(platform::Pc& pc, const WindowPlacement& start);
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
  bool handOverInput(platform::PitTime tickStart);  // true when the window was asked to close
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
  SDL_Rect screenRect() const;
  void ensureTexture(int width, int height);

  platform::Pc& pc_;
  SdlController controller_{pc_};
  std::unique_ptr<SDL_Window, SdlDeleter> window_;
  std::optional<PlacementKeeper> keeper_;
  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
  std::unique_ptr<SDL_Texture, SdlDeleter> texture_;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  platform::VideoFrame frame_;
  platform::VideoFrame shownFrame_;  // what the window shows now
  std::vector<std::uint32_t> argb_;
  std::uint64_t shownGeneration_ = ~std::uint64_t{0};
  platform::PitTime lastPresent_ = 0;
  bool forcePresent_ = true;
  bool mouseCaptured_ = false;
  bool closeDelivered_ = false;
  platform::PitTime inputTick_ = -1;   // the tick whose input has gone over
  std::optional<SDL_Event> heldBack_;  // a button's second change, for the next tick
  std::optional<PcKey> pendingKey_;    // a key whose character the text input still owes us
  std::array<bool, 256> held_{};       // index: scan code | 0x80 for extended keys
  float mickeyRestX_ = 0;
  float mickeyRestY_ = 0;
};

}  // namespace wtp1::host

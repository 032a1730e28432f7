#pragma once
// The window's size, position and full screen, kept from one run to the next in a small text
// file of the user's configuration folder.
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace wtp1::host {

struct WindowPosition {
  int x = 0;
  int y = 0;
  friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

struct WindowPlacement {
  int width = 960;
  int height = 720;
  std::optional<WindowPosition> position;  // none: centred on the display
  bool fullscreen = false;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;

  static WindowPlacement scaled(int scale, bool fullscreen) {
    return {320 * scale, 240 * scale, std::nullopt, fullscreen};
  }
};

// The file as saveWindowPlacement writes it, and nothing else: each line once, in any order,
// numbers in range. The reason in `why` when it is not.
std::optional<WindowPlacement> parseWindowPlacement(std::string_view text, std::string& why);
std::string formatWindowPlacement(const WindowPlacement& placement);

// $XDG_CONFIG_HOME/wtp1/window, or ~/.config/wtp1/window; empty when neither is set.
std::filesystem::path windowSettingsFile();

// The kept placement; none when there is no file. A damaged file counts as none, with one line
// about it on `warnings`.
std::optional<WindowPlacement> loadWindowPlacement(const std::filesystem::path& file,
                                                   std::ostream& warnings);
// Writes beside the file and renames over it; a failure is one line on `warnings`.
void saveWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement,
                         std::ostream& warnings);

// The first window: the kept placement (or the default one), with --scale and --fullscreen over
// it when they were given.
WindowPlacement startPlacement(const std::optional<WindowPlacement>& kept, std::optional<int> scale,
                               bool fullscreen);

// Where SDL should open the window: the kept position when the window's top edge would show on
// one of the displays, else centred (a display taken away since).
SDL_Point openingPosition(const WindowPlacement& placement);
// The size to open with: the kept one, brought within the usable area of the display that the
// window opens on (a smaller display since, or a hand-edited file).
SDL_Point openingSize(const WindowPlacement& placement);

// Follows one window's size and position while it is not in full screen, so the placement of
// a window that ends in full screen keeps the size it goes back to. The position kept is that
// of the window manager's frame, which is where a new window asked to open at it is put.
class PlacementKeeper {
 public:
  // fullscreen tells whether the window covers the display now, however the host got it there.
  PlacementKeeper(SDL_Window* window, const WindowPlacement& start,
                  std::function<bool()> fullscreen);
  ~PlacementKeeper();
  PlacementKeeper(const PlacementKeeper&) = delete;
  PlacementKeeper& operator=(const PlacementKeeper&) = delete;

  WindowPlacement current() const;

 private:
  static int onEvent(void* self, SDL_Event* event);
  void noteFrame();
  SDL_Window* window_;
  std::function<bool()> fullscreen_;
  Uint32 windowId_;
  WindowPlacement windowed_;
  std::optional<WindowPosition> movedTo_;  // the client area's corner, once the window moved
  SDL_Point frameOffset_{0, 0};            // that corner within the frame around it
};

}  // namespace wtp1::host

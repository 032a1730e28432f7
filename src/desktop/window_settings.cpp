/*
 * Carries a window's placement from one run to the next through a short text file. On the way in,
 * loading checks the file and hands its text to the parser, startPlacement lays the requested
 * scale and full screen over the result, and openingPosition and openingSize fit that to the
 * displays present. While the window lives, PlacementKeeper listens to SDL's events and remembers
 * the last windowed geometry, and its current() gives the placement that saving formats and
 * writes. A file that is refused costs one warning line.
 */
#include "desktop/window_settings.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

#include "platform/echoed_text.hpp"
#include "platform/replacing_file.hpp"

namespace wtp1::host {

namespace {

namespace fs = std::filesystem;

// Far more than the file ever holds; a bigger one is not ours.
constexpr std::uintmax_t kMaxFileBytes = 1024;
// The side limits serve both the parser and PlacementKeeper's clamping, so a size noted from an
// event is one the parser takes back.
constexpr int kMinSide = 64;
constexpr int kMaxSide = 16384;
// Applied to either sign, since a display left of or above the first one has negative coordinates.
constexpr int kMaxCoordinate = 100000;

// Splits at single spaces, so two spaces in a row give an empty word between them and the word
// counts in takeLine then refuse the line. The views point into the line and must not outlive its
// text.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> result;
  while (!line.empty()) {
    const std::size_t end = std::min(line.find(' '), line.size());
    result.push_back(line.substr(0, end));
    line.remove_prefix(std::min(end + 1, line.size()));
  }
  return result;
}

// The whole text has to be one decimal number: "12x" stops short of the end, a value too big for
// int sets ec, and both give none.
std::optional<int> number(std::string_view text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

// An empty field means its line has not been seen, which is how repeated and missing lines are
// noticed.
struct Fields {
  std::optional<std::pair<int, int>> size;
  std::optional<WindowPosition> position;
  std::optional<bool> fullscreen;
};

// One "key values" line into the fields; the reason when it is not one of ours.
std::optional<std::string> takeLine(std::string_view line, Fields& fields) {
  const std::vector<std::string_view> w = words(line);
  // Needs a line that is not empty, or there is no first word; parseWindowPlacement skips empty
  // lines before it calls.
  const std::string_view key = w.front();
  const auto pair = [&w](int min, int max) -> std::optional<std::pair<int, int>> {
    if (w.size() != 3) return std::nullopt;
    const auto a = number(w[1], min, max);
    const auto b = number(w[2], min, max);
    if (!a || !b) return std::nullopt;
    return std::make_pair(*a, *b);
  };
  // A key whose field is already set fails its test here and falls through to the last branch,
  // which reports it as repeated.
  if (key == "size" && !fields.size) {
    fields.size = pair(kMinSide, kMaxSide);
    if (!fields.size) return "size wants two numbers from 64 to 16384";
  } else if (key == "position" && !fields.position) {
    const auto xy = pair(-kMaxCoordinate, kMaxCoordinate);
    if (!xy) return "position wants two numbers from -100000 to 100000";
    fields.position = WindowPosition{xy->first, xy->second};
  } else if (key == "fullscreen" && !fields.fullscreen) {
    if (w.size() != 2 || (w[1] != "yes" && w[1] != "no")) return "fullscreen wants yes or no";
    fields.fullscreen = w[1] == "yes";
  } else {
    return "unknown or repeated line " + platform::echoed(line);
  }
  return std::nullopt;
}

}  // namespace

std::optional<WindowPlacement> parseWindowPlacement(std::string_view text, std::string& why) {
  Fields fields;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    // Each line written ends in a newline, so a file cut off in mid-line is refused instead of
    // read with a shortened number.
    if (end == std::string_view::npos) {
      why = "the last line does not end";
      return std::nullopt;
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (auto fault = takeLine(line, fields)) {
      why = "line " + std::to_string(lineNumber) + ": " + *fault;
      return std::nullopt;
    }
  }
  // A missing position is no fault, as it stands for a centred window.
  if (!fields.size || !fields.fullscreen) {
    why = "size or fullscreen missing";
    return std::nullopt;
  }
  return WindowPlacement{fields.size->first, fields.size->second, fields.position,
                         *fields.fullscreen};
}

// The first line starts with '#', which the parser skips; the others must match the keys and
// spacing that takeLine expects.
std::string formatWindowPlacement(const WindowPlacement& p) {
  std::string text = "# wtp1: the window at the end of the last run\n";
  text += "size " + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
  if (p.position) {
    text +=
        "position " + std::to_string(p.position->x) + " " + std::to_string(p.position->y) + "\n";
  }
  text += std::string("fullscreen ") + (p.fullscreen ? "yes" : "no") + "\n";
  return text;
}

// A variable holding a relative path is passed over like an unset one, so the file does not depend
// on the folder the program was started in.
fs::path windowSettingsFile() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    return fs::path(xdg) / "wtp1/window";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return fs::path(home) / ".config/wtp1/window";
  }
  return {};
}

std::optional<WindowPlacement> loadWindowPlacement(const fs::path& file, std::ostream& warnings) {
  std::error_code ec;
  if (file.empty() || !fs::exists(file, ec)) return std::nullopt;
  const auto ignored = [&](const std::string& why) {
    warnings << "wtp1: " << platform::echoedPath(file.string()) << " ignored: " << why << "\n";
    return std::nullopt;
  };
  // Not a FIFO or a device, which could hold the start up or never end.
  if (!fs::is_regular_file(file, ec)) return ignored("not a file");
  const std::uintmax_t size = fs::file_size(file, ec);
  // Checked before the text is allocated, so the size of a strange file cannot decide how much
  // memory is taken.
  if (ec || size > kMaxFileBytes) return ignored("not the size of a window's settings");
  std::ifstream in(file, std::ios::binary);
  std::string text(size, '\0');
  // A file that shrank since its size was taken gives a short read, which fails here too.
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) return ignored("unreadable");
  std::string why;
  auto placement = parseWindowPlacement(text, why);
  if (!placement) return ignored(why);
  return placement;
}

void saveWindowPlacement(const fs::path& file, const WindowPlacement& placement,
                         std::ostream& warnings) {
  if (file.empty()) return;
  std::error_code ec;
  // The error code form does not throw; its result is not looked at, because the outcome is judged
  // by the write and commit below.
  fs::create_directories(file.parent_path(), ec);
  platform::ReplacingFile out(file);
  if (out.write(formatWindowPlacement(placement)) &&
      out.commit() == platform::ReplacingFile::Commit::done) {
    return;
  }
  warnings << "wtp1: cannot keep the window's settings in " << platform::echoedPath(file.string())
           << "\n";
}

// A scale replaces the size but leaves the kept position: 3 gives 960 by 720. The fullscreen
// argument can turn full screen on, while false leaves the kept choice standing.
WindowPlacement startPlacement(const std::optional<WindowPlacement>& kept, std::optional<int> scale,
                               bool fullscreen) {
  WindowPlacement start = kept.value_or(WindowPlacement{});
  if (scale) {
    start.width = 320 * *scale;
    start.height = 240 * *scale;
  }
  if (fullscreen) start.fullscreen = true;
  return start;
}

SDL_Point openingPosition(const WindowPlacement& placement) {
  constexpr SDL_Point centred{static_cast<int>(SDL_WINDOWPOS_CENTERED),
                              static_cast<int>(SDL_WINDOWPOS_CENTERED)};
  if (!placement.position) return centred;
  // The strip along the top edge, where the window is taken to move it.
  const SDL_Rect top{placement.position->x, placement.position->y, placement.width, 32};
  for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
    SDL_Rect bounds;
    // One shared pixel is enough. With a single display 1920 wide at x 0, a kept x of 1900 still
    // counts, while 1920 lies just past the edge and the window is centred.
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_HasIntersection(&top, &bounds)) {
      return {placement.position->x, placement.position->y};
    }
  }
  return centred;
}

namespace {

// The display whose area holds the point, or the first one.
int displayAt(SDL_Point point) {
  for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_PointInRect(&point, &bounds)) {
      return display;
    }
  }
  return 0;
}

}  // namespace

// Asks openingPosition first, because the display that limits the size depends on whether the kept
// position still holds.
SDL_Point openingSize(const WindowPlacement& placement) {
  SDL_Point size{placement.width, placement.height};
  const SDL_Point at = openingPosition(placement);
  const bool centred = at.x == static_cast<int>(SDL_WINDOWPOS_CENTERED);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(centred ? 0 : displayAt(at), &usable) != 0) return size;
  // The lower bound shrinks with the display, since std::clamp needs it no greater than the upper
  // one. On a usable width of 1920 a kept 3000 becomes 1920; on one of 50 both bounds are 50.
  size.x = std::clamp(size.x, std::min(kMinSide, usable.w), std::max(usable.w, 1));
  size.y = std::clamp(size.y, std::min(kMinSide, usable.h), std::max(usable.h, 1));
  return size;
}

PlacementKeeper::PlacementKeeper(SDL_Window* window, const WindowPlacement& start,
                                 std::function<bool()> fullscreen)
    : window_(window),
      fullscreen_(std::move(fullscreen)),
      windowId_(SDL_GetWindowID(window)),
      windowed_(start) {
  // Full screen is asked for afresh in current(), so this copy holds just the windowed state.
  windowed_.fullscreen = false;
  // SDL keeps this pointer until the destructor removes the watch, so the keeper must stay at one
  // address.
  SDL_AddEventWatch(&PlacementKeeper::onEvent, this);
}

PlacementKeeper::~PlacementKeeper() {
  SDL_DelEventWatch(&PlacementKeeper::onEvent, this);
}

// SDL calls a watch as an event is added to its queue, so sizes and moves are noted without the
// host's event loop passing them on. SDL ignores the value a watch returns.
int PlacementKeeper::onEvent(void* self, SDL_Event* event) {
  auto& keeper = *static_cast<PlacementKeeper*>(self);
  if (event->type != SDL_WINDOWEVENT || event->window.windowID != keeper.windowId_) return 0;
  // Sizes and moves reported while the window covers the display would overwrite the geometry it
  // goes back to.
  if (keeper.fullscreen_()) return 0;
  const SDL_WindowEvent& w = event->window;
  keeper.noteFrame();
  if (w.event == SDL_WINDOWEVENT_MOVED) keeper.movedTo_ = WindowPosition{w.data1, w.data2};
  if (w.event == SDL_WINDOWEVENT_RESIZED || w.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    keeper.windowed_.width = std::clamp(w.data1, kMinSide, kMaxSide);
    keeper.windowed_.height = std::clamp(w.data2, kMinSide, kMaxSide);
  }
  return 0;
}

// The frame is known only once the window manager has put it around the window, which may be
// after the window's first move; full screen has none.
void PlacementKeeper::noteFrame() {
  int top = 0;
  int left = 0;
  // Borders of zero leave the last known offset in place.
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0 && top + left > 0) {
    frameOffset_ = {left, top};
  }
}

WindowPlacement PlacementKeeper::current() const {
  WindowPlacement now = windowed_;
  now.fullscreen = fullscreen_();
  // Until a move is seen the starting position stands. A client corner at 110, 130 inside a frame
  // 10 wide at the left and 30 high at the top gives 100, 100.
  if (movedTo_)
    now.position = WindowPosition{movedTo_->x - frameOffset_.x, movedTo_->y - frameOffset_.y};
  return now;
}

}  // namespace wtp1::host

#include "flow/folder_search.hpp"

#include <optional>

#include "flow/exit.hpp"
#include "flow/print.hpp"
#include "flow/sound_effect.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::game {

namespace {

using platform::DosError;

constexpr int kDeepest = 10;
constexpr std::int16_t kFirstDrive = 'Z';
constexpr const char* kExecutable = "wtp1.exe";
constexpr const char* kAnimations = "*.fli";

// The disk errors the error trap lets the walk step over; any other error ends the program.
bool isDiskError(const DosError& e) {
  const int n = e.number();
  return n == 70 || n == 71 || n == 72 || n == 76;
}

std::string driveRoot(std::int16_t drive) {
  return std::string(1, static_cast<char>(drive)) + ":\\";
}

class Walk {
 public:
  explicit Walk(Game& game) : game_(game), s_(game.state), dos_(game.pc.dos) {}

  void run() {
    if (s_.menuItem == menu::Search) drawProgressBox();
    driveTest();
    root_ = driveRoot(s_.searchDrive);
    depth_ = s_.searchDepth;
    while (true) {
      if (pass()) break;
    }
    finish();
  }

 private:
  // One pass: list the folder at depth, descend into its next subfolder or test it and back up.
  // True when the search ends.
  bool pass() {
    const std::string path = joinedPath();
    s_.animFolder = root_ + path + (path.empty() ? "*.*" : "\\*.*");
    std::optional<std::string> entry = listFirst(s_.animFolder);
    if (!resumed_) {
      resumed_ = true;
      if (depth_ < kDeepest && !s_.resumeName.empty()) entry = skipPast(entry, s_.resumeName);
    }
    entry = descend(entry, path);
    if (!entry || depth_ == kDeepest) backtrack(path);
    if (depth_ < 0 && nextDrive()) return true;
    if (found_) return true;
    checkForEsc();
    return false;
  }

  std::string joinedPath() const {
    std::string path;
    for (int i = 1; i <= depth_; ++i) {
      if (i > 1) path += '\\';
      path += s_.folderStack[static_cast<std::size_t>(i)];
    }
    return path;
  }

  std::string entryPath(const std::string& path, const std::string& entry) const {
    return root_ + path + (path.empty() ? "" : "\\") + entry;
  }

  // A listing that cannot be read counts as one without entries.
  std::optional<std::string> listFirst(const std::string& mask) {
    try {
      return dos_.findFirst(mask);
    } catch (const DosError& e) {
      if (!isDiskError(e)) throw;
      s_.scratchText.clear();
      return std::nullopt;
    }
  }

  std::optional<std::string> listNext() {
    try {
      return dos_.findNext();
    } catch (const DosError& e) {
      if (!isDiskError(e)) throw;
      s_.scratchText.clear();
      return std::nullopt;
    }
  }

  std::optional<std::string> skipPast(std::optional<std::string> entry, const std::string& name) {
    while (entry && *entry != name) entry = listNext();
    return entry ? listNext() : std::nullopt;
  }

  static bool hasShortExtension(const std::string& entry) {
    const std::size_t n = entry.size();
    const bool fourthLast = n >= 4 && entry[n - 4] == '.';
    const bool thirdLast = n >= 3 && entry[n - 3] == '.';
    return fourthLast || thirdLast;
  }

  std::optional<std::uint8_t> attributesOf(const std::string& path) {
    try {
      return dos_.attributes(path);
    } catch (const DosError& e) {
      if (!isDiskError(e) && e.number() != 53) throw;
      s_.scratchText.clear();
      return std::nullopt;
    }
  }

  std::optional<std::string> descend(std::optional<std::string> entry, const std::string& path) {
    while (depth_ < kDeepest && entry) {
      if (!hasShortExtension(*entry)) {
        const auto attributes = attributesOf(entryPath(path, *entry));
        if (attributes == platform::attr::Directory) {
          ++depth_;
          s_.folderStack[static_cast<std::size_t>(depth_)] = *entry;
          return entry;
        }
      }
      entry = listNext();
    }
    return entry;
  }

  void backtrack(const std::string& path) {
    s_.resumeName = s_.folderStack[static_cast<std::size_t>(depth_)];
    --depth_;
    resumed_ = false;
    s_.animFolder = root_ + path;
    if (s_.menuItem == menu::Search) showProgress();
    const std::string target = s_.menuItem == menu::Preview ? kExecutable : kAnimations;
    if (listFirst(s_.animFolder + (path.empty() ? "" : "\\") + target)) {
      s_.folderStack[0] = root_ + path;
      found_ = true;
    }
  }

  // After a drive's root was tested: on to the next lower drive, around to Z: after the last.
  // True when a whole cycle over the drives found nothing.
  bool nextDrive() {
    --s_.searchDrive;
    const std::int16_t lowest =
        s_.menuItem == menu::Preview ? std::int16_t{'A'} : std::int16_t{'C'};
    if (s_.searchDrive < lowest) {
      s_.searchDrive = kFirstDrive;
      if (s_.folderStack[0].empty()) {
        depth_ = 0;
        return true;
      }
      if (!found_) s_.folderStack[0].clear();
    }
    // After a find in a drive's root the search ends here; the next one tests its drive when it
    // starts. Testing it now would end the program when the lower drives are missing.
    if (!found_) driveTest();
    depth_ = 0;
    s_.resumeName.clear();
    root_ = driveRoot(s_.searchDrive);
    resumed_ = true;
    return false;
  }

  // Lists the drive's root; drives that cannot be read are skipped downward, as the error trap
  // does, and below A: the program ends with the error.
  void driveTest() {
    s_.animFolder.clear();
    while (true) {
      try {
        dos_.findFirst(driveRoot(s_.searchDrive) + "*.*");
        return;
      } catch (const DosError& e) {
        if (!isDiskError(e)) throw;
        --s_.searchDrive;
        if (s_.searchDrive <= 64) throw;
      }
    }
  }

  void checkForEsc() {
    // The walk works between its polls; waiting at each of them froze a large disk's search.
    const auto key = game_.pc.keyboard.takeKeyWhileBusy();
    if (key && key->character == platform::ascii::kEsc) {
      PlaySoundEffect(game_, sound::effect::kGoodbye);
      QuitProgram(game_, 0);
    }
  }

  void drawProgressBox() {
    PrintOn(game_, 8, 5, 249, 247, std::string(29, ' '));
    HorizontalLine(game_, 240, 7, 240, 4);
    VerticalLine(game_, 240, 7, 4, 21);
    HorizontalLine(game_, 255, 7, 240, 21);
    VerticalLine(game_, 255, 240, 4, 21);
  }

  void showProgress() {
    std::string shown = s_.animFolder.substr(0, 28);
    shown.resize(28, ' ');
    PrintOn(game_, 12, 5, 249, 247, shown);
  }

  void finish() {
    s_.searchDepth = found_ ? static_cast<std::int16_t>(depth_) : std::int16_t{0};
    s_.animFolder = s_.folderStack[0];
    const bool endsInBackslash = !s_.animFolder.empty() && s_.animFolder.back() == '\\';
    s_.animMask = s_.animFolder + (endsInBackslash ? "*.fli" : "\\*.fli");
    s_.animCount = 0;
    for (auto e = listFirst(s_.animMask); e; e = listNext()) ++s_.animCount;
    s_.markedNumber = 0;
    s_.listNext = 1;
  }

  Game& game_;
  GameState& s_;
  platform::Dos& dos_;
  std::string root_;
  int depth_ = 0;
  bool resumed_ = false;
  bool found_ = false;
};

}  // namespace

void FolderSearch(Game& game) {
  Walk(game).run();
}

}  // namespace wtp1::game

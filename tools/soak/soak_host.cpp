/*
 * Watches one run of the game from inside the host's hook. Each service call publishes the
 * progress figures, brings the audio up to the present and checks the save folder; then it either
 * winds down after the window closed, or observes the screen, checks its limits and queues the
 * player's next inputs. A broken limit leaves service as a SoakFault, the end of the run as
 * platform::WindowClosed. closedAt_ separates the two phases and, once set, stays set.
 */
#include "soak/soak_host.hpp"

#include <cstdio>

#include "engine/grid_layout.hpp"
#include "flow/grids.hpp"
#include "platform/codepage.hpp"
#include "platform/program_end.hpp"
#include "soak/system_figures.hpp"

namespace wtp1::soak {

namespace {

using platform::kPitHz;
using platform::PitTime;

// Virtual time counts PIT ticks, so seconds times kPitHz gives a PitTime.
constexpr PitTime kCloseGrace = 120 * kPitHz;
constexpr PitTime kMinute = 60 * kPitHz;

// How long a screen may stay while the player keeps giving input. Play and its menu can last
// the 99 minutes of the clock; the screens that need no input must pass on their own.
PitTime dwellLimit(Screen screen) {
  switch (screen) {
    case Screen::play:
    case Screen::gameMenu:
      return 120 * kMinute;
    case Screen::opening:
    case Screen::goodbye:
    case Screen::textScreen:
      return 2 * kMinute;
    default:
      return 30 * kMinute;
  }
}

}  // namespace

std::string clockText(PitTime t) {
  // Cut down to whole tenths, then split with an hours field in front: 75.5 s is 755 tenths and
  // prints as 0:01:15.5.
  const std::int64_t tenths = t * 10 / kPitHz;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld",
                static_cast<long long>(tenths / 36'000), static_cast<long long>(tenths / 600 % 60),
                static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
  return text;
}

// The soak time so far and the count of open host files are read here, as the base for later sums
// and comparisons. Files already open at this moment are therefore not held against the game.
SoakHost::SoakHost(platform::Pc& pc, platform::VirtualAudioOutput& audio, RandomPlayer& player,
                   SaveFolderGuard& guard, PitTime closeAt, SoakProgress& progress,
                   std::ostream* log)
    : pc_(pc),
      audio_(audio),
      player_(player),
      guard_(guard),
      closeAt_(closeAt),
      progress_(progress),
      soakTimeAtStart_(progress.soakTime.load()),
      log_(log),
      hostFilesAtStart_(openFileCount()) {}

void SoakHost::service(PitTime now) {
  progress_.steps.fetch_add(1, std::memory_order_relaxed);
  progress_.soakTime.store(soakTimeAtStart_ + now, std::memory_order_relaxed);
  progress_.runTime.store(now, std::memory_order_relaxed);
  audio_.advanceTo(now);
  guard_.checkChanges();
  // From here on only the grace period counts. The screen, dwell and state checks are skipped, and
  // so is the result of runDue, which would otherwise close a window that is closed already.
  if (closedAt_) {
    if (now - *closedAt_ > kCloseGrace) {
      throw SoakFault{"the program did not end within two minutes after the window closed"};
    }
    queue_.runDue(now, pc_);  // keys and buttons still down come up
    return;
  }
  // Before watchGame has been called there is no state to observe, and neither the player nor
  // closeAt_ comes into play.
  if (game_ == nullptr) return;
  const Screen screen = watch_.observe(*game_, now);
  progress_.screen.store(screen, std::memory_order_relaxed);
  if (watch_.justEntered()) entered(screen, now);
  checkDwell(now);
  if (now >= closeAt_) {
    // Set before the call, because close throws and nothing after it would run.
    closedForTheEnd_ = true;
    close(now);
  }
  // The player plans again only after its earlier inputs have all been delivered, and the state is
  // checked at that same point, before new input can change it.
  if (queue_.empty()) {
    checkGame();
    player_.act(*game_, watch_, now, queue_);
  }
  if (queue_.runDue(now, pc_)) close(now);
}

// After the close the next wake-up is at most a second away, so that the grace period is still
// checked when the queue has nothing left.
PitTime SoakHost::nextDeadline(PitTime now) const {
  if (closedAt_) return std::min(queue_.nextDeadline(), now + kPitHz);
  return std::max(now, std::min(queue_.nextDeadline(), closeAt_));
}

void SoakHost::entered(Screen screen, PitTime now) {
  // Between games no file of the game is open: the animation was closed on the way here.
  if (screen == Screen::selection && openFileCount() > hostFilesAtStart_) {
    throw SoakFault{std::to_string(openFileCount() - hostFilesAtStart_) +
                    " more host files open on the selection screen than at the program's start"};
  }
  if (screen == Screen::textScreen) {
    platform::VideoFrame frame;
    pc_.vga.renderFrame(frame);
    // Only the latest text screen is kept, without its blank rows.
    textScreen_.clear();
    for (const std::string& row : frame.textRows) {
      const std::string text = platform::utf8FromCp437(row);
      if (text.find_first_not_of(' ') != std::string::npos) textScreen_.push_back(text);
    }
  }
  if (log_ == nullptr) return;
  *log_ << "  " << clockText(now) << "  " << screenName(screen);
  if (screen == Screen::preview || screen == Screen::setUp) {
    // Only the part before the first NUL is logged; without one, find gives npos and substr keeps
    // the whole string.
    const std::string& path = game_->state.animPath;
    *log_ << "  " << platform::utf8FromCp437(path.substr(0, path.find('\0')));
  }
  *log_ << '\n';
}

// Relies on watch_.observe having run earlier in the same service call, so that the screen and its
// entry time belong together.
void SoakHost::checkDwell(PitTime now) const {
  const Screen screen = watch_.current();
  if (now - watch_.enteredAt() > dwellLimit(screen)) {
    throw SoakFault{"stuck on the " + std::string(screenName(screen)) + " screen since " +
                    clockText(watch_.enteredAt())};
  }
}

// What must hold of the game's state whenever it waits for the player.
void SoakHost::checkGame() const {
  const game::Game& game = *game_;
  const engine::MenuState& menu = game.menu;
  const auto fault = [](const std::string& what) { throw SoakFault{what}; };
  if (!game::gridIndexOf(menu.pieceCount))
    fault("a piece count of " + std::to_string(menu.pieceCount));
  if (menu.puzzleVariant > 1) fault("variant " + std::to_string(menu.puzzleVariant));
  if (menu.menuPage == 3 && (menu.settingsItem < 1 || menu.settingsItem > 8 ||
                             menu.menuPosition < 1 || menu.menuPosition > 72)) {
    fault("set-up item " + std::to_string(menu.settingsItem) + " at position " +
          std::to_string(menu.menuPosition));
  }
  const Screen screen = watch_.current();
  // The clock and the tiles are checked only on these three screens.
  if (screen != Screen::play && screen != Screen::gameMenu && screen != Screen::solution) return;
  if (game.play.clockSeconds >= 60 || game.play.clockMinutes > 99) {
    fault("the clock shows " + std::to_string(game.play.clockMinutes) + ":" +
          std::to_string(game.play.clockSeconds));
  }
  const int slots = engine::gridLayout(game.state.gridIndex).slotCount();
  std::vector<bool> seen(static_cast<std::size_t>(slots), false);
  for (int i = 0; i < slots; ++i) {
    const int tile = game.state.tilePerm[static_cast<std::size_t>(i)];
    // With as many slots as tiles, every number in range and none repeated, the board must be a
    // permutation. Slots holding 2, 0, 2, 1 fail at slot 2, because tile 2 was seen at slot 0. The
    // range tests come first so that seen is not indexed outside its size.
    if (tile < 0 || tile >= slots || seen[static_cast<std::size_t>(tile)]) {
      fault("the tiles are no permutation any more: slot " + std::to_string(i) + " holds " +
            std::to_string(tile));
    }
    seen[static_cast<std::size_t>(tile)] = true;
  }
}

// closedAt_ has to be set before the throw: the next service call finds it and takes the closing
// branch.
void SoakHost::close(PitTime now) {
  closedAt_ = now;
  throw platform::WindowClosed();
}

}  // namespace wtp1::soak

#include "soak/screen_watch.hpp"

#include "engine/play_state.hpp"
#include "soak/soak_fault.hpp"
#include "sound/sound_effects.hpp"

namespace wtp1::soak {

namespace {

namespace cmd = game::cmd;
namespace menu = game::menu;

constexpr std::array<std::string_view, kScreenCount> kNames = {
    "opening",    "title",    "selection", "help",        "search",
    "preview",    "set-up",   "play",      "game menu",   "solution",
    "name entry", "hiscores", "goodbye",   "save dialog", "text screen",
};

}  // namespace

std::string_view screenName(Screen screen) {
  return kNames[static_cast<std::size_t>(screen)];
}

Screen ScreenWatch::observe(const game::Game& game, platform::PitTime now) {
  const Screen screen = classify(game, now);
  animationBefore_ = game.player.hookInstalled();
  countPutDown(game, screen);
  if (game.hiscores[0] != latestSeen_) {
    if (screen != Screen::hiscores) {
      throw SoakFault{"a result was taken on the " + std::string(screenName(screen)) +
                      " screen: \"" + game.hiscores[0].name + "\", " +
                      std::to_string(game.hiscores[0].seconds) + " s"};
    }
    latestSeen_ = game.hiscores[0];
  }
  entered_ = !seenAny_ || screen != current_;
  if (entered_) {
    seenAny_ = true;
    current_ = screen;
    enteredAt_ = now;
    ++visits_[static_cast<std::size_t>(screen)];
    if (screen == Screen::nameEntry) ++games_.evaluations;
    if (screen == Screen::solution && game.state.command == cmd::TimeOver) ++games_.timeOver;
    if (screen == Screen::solution && game.state.command == cmd::Solved) {
      ++games_.solved;
      if (game.menu.puzzleVariant == 1) ++games_.solvedVariantB;
    }
  }
  return screen;
}

// A carried tile remembers the slot it came from until it is put down; a new game forgets it
// too, but only after the set-up page, where nothing is carried.
void ScreenWatch::countPutDown(const game::Game& game, Screen screen) {
  const bool carrying = game.play.previousSlot != engine::kNoSlot;
  if (carrying_ && !carrying && screen == Screen::play) ++games_.putDowns;
  carrying_ = carrying && (screen == Screen::play || screen == Screen::gameMenu);
}

bool ScreenWatch::takeNewGame() {
  const bool fresh = newGame_;
  newGame_ = false;
  return fresh;
}

Screen ScreenWatch::classify(const game::Game& game, platform::PitTime now) {
  const game::GameState& s = game.state;
  // The game sets its graphics mode before its first wait, so text means the end or an error.
  if (game.pc.vga.mode() == platform::VideoMode::text80x25) return Screen::textScreen;
  titleSeen_ = titleSeen_ || s.menuItem == menu::Title;
  if (!game.hiscoreFiles.loaded || !titleSeen_) return Screen::opening;
  // The save at the exit leaves its mark in the folder name; the dialog plays sound 7.
  if (s.animFolder == "a") return s.lastSound == 7 ? Screen::saveDialog : Screen::goodbye;
  if (s.lastSound == sound::effect::kGoodbye) return Screen::goodbye;
  switch (s.menuItem) {
    case menu::Title:
      return Screen::title;
    case menu::Help:
      evaluating_ = false;
      return Screen::help;
    case menu::Search:
      evaluating_ = false;
      return Screen::search;
    case menu::Escape:
      return Screen::goodbye;
    default:
      break;
  }
  return game.player.hookInstalled() ? withAnimation(game, now) : withoutAnimation(game);
}

// Before a game the menu's page tells preview from set-up. The set-up page's start leaves
// 100 + pieces in the flow word, which the first frame of play replaces with its key code; during
// play every frame flips the page drawn, and the in-game menu stops that.
Screen ScreenWatch::withAnimation(const game::Game& game, platform::PitTime now) {
  constexpr platform::PitTime kMenuStill = 3 * platform::kPitPerTick;
  const game::GameState& s = game.state;
  if (!animationBefore_) {
    startChosen_ = false;
    gameRunning_ = false;
    solutionShown_ = false;
    evaluating_ = false;
  }
  if (s.command == cmd::Solved || s.command == cmd::TimeOver) solutionShown_ = true;
  if (solutionShown_) return Screen::solution;
  const bool startCommand = s.command >= cmd::StartBase &&
                            s.command <= cmd::StartBase + static_cast<int>(game::kMaxPieces);
  if (startCommand && !gameRunning_) {
    startChosen_ = true;  // the set-up page may still wait for the key to come up
  } else if (startChosen_) {
    // The first puzzle frame has put its key code there: the game is on.
    startChosen_ = false;
    gameRunning_ = true;
    newGame_ = true;
    pageFlipped_ = now;
    ++games_.started;
    if (game.menu.puzzleVariant == 1) ++games_.startedVariantB;
  }
  if (!gameRunning_) {
    // Until the menu has opened its page, the flow word names the page to come.
    const int page = game.menu.menuPage != 0 ? game.menu.menuPage : s.command;
    return page == cmd::SetupPage ? Screen::setUp : Screen::preview;
  }
  if (s.pageFlag != pageFlag_) {
    pageFlag_ = s.pageFlag;
    pageFlipped_ = now;
  }
  return now - pageFlipped_ > kMenuStill ? Screen::gameMenu : Screen::play;
}

// After a solved game the animation closes and the evaluation asks for the name; the list
// follows once the name is taken into entry 0.
Screen ScreenWatch::withoutAnimation(const game::Game& game) {
  if (animationBefore_) {
    evaluating_ = solutionShown_ && game.state.endStatus == cmd::Solved;
    gameRunning_ = false;
    solutionShown_ = false;
    latestBefore_ = game.hiscores[0];
  }
  if (!evaluating_) return Screen::selection;
  return game.hiscores[0] == latestBefore_ ? Screen::nameEntry : Screen::hiscores;
}

}  // namespace wtp1::soak

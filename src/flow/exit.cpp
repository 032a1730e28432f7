/*
 * Shuts the program down in a fixed order: mark the menu choice, let the goodbye sound play, close
 * the animation, save the hiscores, then restore text mode and the start folder. Steps wrapped in
 * evenIfClosed may be cut short by a closed window without stopping the ones after them.
 */
#include "flow/exit.hpp"

#include "flow/menu_line.hpp"
#include "flow/print.hpp"
#include "platform/program_end.hpp"
#include "sound/sound_effects.hpp"

namespace wtp1::game {

namespace {

constexpr std::int16_t kGoodbyeWaitMs = 2000;

void markEscape(Game& game) {
  GameState& s = game.state;
  s.textFont = 1;
  if (s.menuItem == menu::Title) {
    Print(game, 152, 165, 241, game.catalog.text("Beginn"));
    Print(game, 256, 165, 241, game.catalog.text("Escape"));
    Print(game, 256, 165, 249, game.catalog.text("Escape"));
  } else if (s.menuItem == menu::Search) {
    s.menuItem = menu::Escape;
    DrawMenuLine(game);
  }
}

}  // namespace

// The window may be closed while the exit runs: the exit goes on, asking nothing more.
template <typename Step>
void evenIfClosed(Game& game, Step step) {
  try {
    step();
  } catch (const platform::WindowClosed&) {
    game.closing = true;
  }
}

void QuitProgram(Game& game, std::int16_t animationOpen) {
  GameState& s = game.state;
  if (!game.closing) evenIfClosed(game, [&game] { markEscape(game); });
  if (s.lastSound == sound::effect::kGoodbye) {
    // The wait comes before StopSoundDriver, which would otherwise cut the goodbye sound short.
    evenIfClosed(game, [&game] { game.pc.timer().waitMilliseconds(kGoodbyeWaitMs); });
  }
  if (animationOpen == 1) game.player.CloseFli();
  SaveAnswer answer = SaveAnswer::Saved;
  do {
    // Reset on each round, so a save interrupted by a closed window does not leave an old TryAgain
    // behind.
    answer = SaveAnswer::Saved;
    evenIfClosed(game, [&game, &answer] { answer = game.saveHiscores(game); });
  } while (answer == SaveAnswer::TryAgain && !game.closing);
  evenIfClosed(game, [&game] { game.display.ScreenTransition(2); });
  game.pc.vga.setMode(platform::VideoMode::text80x25);
  game.soundBlaster.StopSoundDriver();
  // DOS keeps a current folder for each drive, so the drive is selected as well as the folder.
  game.pc.dos.selectDrive(s.startFolder.empty() ? 'C' : s.startFolder[0]);
  if (!s.startFolder.empty()) game.pc.dos.changeFolder(s.startFolder);
  platform::endProgram(0);
}

}  // namespace wtp1::game

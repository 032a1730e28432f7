/*
 * Runs the program from start-up to exit. RunGame starts up once and then repeats SelectionCycle,
 * which leads from the choice of an animation through the puzzle menu to the play loop and the
 * evaluation. The loops talk through GameState: each leaves its outcome in command, where the loop
 * around it looks for a reason to go on or stop, while playCommand tells the next animation frame
 * what to do. endStatus keeps how a game ended after command has moved on.
 */
#include "main/main_program.hpp"

#include <memory>

#include "engine/compositor.hpp"
#include "engine/end_picture.hpp"
#include "engine/poll_key.hpp"
#include "engine/puzzle_menu.hpp"
#include "engine/take_play_command.hpp"
#include "flow/exit.hpp"
#include "flow/grids.hpp"
#include "flow/sound_effect.hpp"
#include "hiscore/evaluation.hpp"
#include "hiscore/hiscore_save.hpp"
#include "main/shuffle.hpp"
#include "main/start_up.hpp"
#include "platform/program_end.hpp"
#include "selection/selection_screen.hpp"

namespace wtp1::game {

namespace {

using engine::kKeyEnter;
using engine::kKeyEsc;
using engine::kKeyF1;
using engine::kKeySpace;

// The engine takes the frame's command byte before the player acts on it.
void playFrame(Game& game) {
  GameState& s = game.state;
  engine::TakePlayCommand(game.play, game.menu, static_cast<std::uint8_t>(s.playCommand & 0xFF));
  game.player.PlayFliFrame(s.playCommand, s.animPath, s.workBuffer);
}

// Needs the page flag as it was before the drawing, so callers copy it first: 0 shows the page at
// 200, any other value the page at 0.
void showDrawnPage(Game& game, std::int16_t flagBeforeDrawing) {
  game.display.ShowPage(flagBeforeDrawing == 0 ? 200 : 0);
}

void quitFromPlay(Game& game) {
  PlaySoundEffect(game, sound::effect::kGoodbye);
  QuitProgram(game, 1);
}

void runPlayLoop(Game& game) {
  GameState& s = game.state;
  do {
    playFrame(game);
    const std::int16_t flag = s.pageFlag;
    const engine::FrameResult frame =
        engine::ComposePuzzleFrame(game.engine, s.pageFlag, s.gridIndex, s.tilePerm);
    s.command = engine::FlowWord(frame);
    showDrawnPage(game, flag);
    if (frame.end != engine::FrameEnd::InPlay) {
      // Saved before SolutionLoop replaces command, because SelectionCycle later decides by it
      // whether to evaluate. The continue jumps to the loop's condition, so a Quit or Continue
      // from there ends the play.
      s.endStatus = s.command;
      SolutionLoop(game);
      continue;
    }
    switch (playKeyAction(frame.key)) {
      case PlayKeyAction::SelectionSound:
        PlaySoundEffect(game, sound::effect::kPlop);
        break;
      case PlayKeyAction::Quit:
        s.command = cmd::Quit;
        break;
      case PlayKeyAction::NormalPlay:
        // The mode keys only set playCommand; it takes effect with the playFrame of the next turn.
        s.playCommand = engine::play::kNormal;
        break;
      case PlayKeyAction::NumberHelp:
        s.playCommand = engine::play::kNumberHelp;
        break;
      case PlayKeyAction::Pause:
        s.playCommand = engine::play::kPause;
        break;
      case PlayKeyAction::GameMenu:
        s.pageFlag = 0;
        game.display.ShowPage(0);
        // PuzzleMenuLoop reads its opening page from command, so this must come before the call.
        // The choice it leaves there is then tested by the loop's condition.
        s.command = cmd::GamePage;
        PuzzleMenuLoop(game);
        break;
      case PlayKeyAction::None:
        break;
    }
  } while (s.command != cmd::Quit && s.command != cmd::Continue);
}

void startGame(Game& game, std::int16_t pieces) {
  GameState& s = game.state;
  // A piece count without a grid of its own falls back to index 1.
  s.gridIndex = gridIndexOf(pieces).value_or(1);
  ShuffleTiles(pieces, s.tilePerm, game.random);
  s.pageFlag = 0;
  game.display.ShowPage(0);
  s.playCommand = engine::play::kNewGame;
  // Replaces the result of the game before, which SelectionCycle would otherwise find again.
  s.endStatus = 1;
  PlaySoundEffect(game, sound::effect::kExplode);
}

}  // namespace

PlayKeyAction playKeyAction(std::int16_t command) {
  // The whole word counts: only the upper-case letters switch the modes.
  switch (command) {
    case kKeyEnter:
      return PlayKeyAction::SelectionSound;
    case kKeyEsc:
      return PlayKeyAction::Quit;
    case kKeySpace:
      return PlayKeyAction::NormalPlay;
    case 'H':
      return PlayKeyAction::NumberHelp;
    case 'P':
      return PlayKeyAction::Pause;
    case kKeyF1:
      return PlayKeyAction::GameMenu;
    default:
      return PlayKeyAction::None;
  }
}

// The opening page is read before command is overwritten and given to the menu for the first frame
// only; after that the menu keeps to its own page. The sound comes after the first frame has been
// composed.
engine::MenuResult PuzzleMenuLoop(Game& game) {
  std::optional<engine::MenuPage> opening = engine::MenuPageOf(game.state.command);
  bool first = true;
  engine::MenuResult chosen;
  do {
    playFrame(game);
    chosen = engine::PuzzleMenu(game.engine, opening);
    game.state.command = engine::FlowWord(chosen);
    opening.reset();
    if (first) {
      PlaySoundEffect(game, sound::effect::kBloop);
      first = false;
    }
  } while (chosen.choice == engine::MenuChoice::None);
  return chosen;
}

// Expects an end code in command and goes on while one is there. The key is looked at after the
// picture's own choice, so Esc or Enter overrides it.
void SolutionLoop(Game& game) {
  GameState& s = game.state;
  s.playCommand = engine::play::kNormal;
  PlaySoundEffect(game, sound::effect::kBeifall);
  do {
    playFrame(game);
    const std::int16_t flag = s.pageFlag;
    const engine::EndChoice choice = engine::DrawEndPicture(game.engine, s.pageFlag, s.command);
    if (choice == engine::EndChoice::Continue) s.command = cmd::Continue;
    if (choice == engine::EndChoice::Quit) s.command = cmd::Quit;
    showDrawnPage(game, flag);
    // A key of its own, without waiting: one that came while the frame was being shown.
    if (const auto key = game.pc.keyboard.takeKey()) {
      if (key->character == platform::ascii::kEsc) s.command = cmd::Quit;
      if (key->character == platform::ascii::kEnter) s.command = cmd::Continue;
    }
  } while (cmd::isEndCode(s.command));
}

void SelectionCycle(Game& game) {
  GameState& s = game.state;
  s.pageFlag = 0;
  game.display.ShowPage(0);
  // A choice of Search or above returns to the selection; only the entries below it lead on to the
  // menu.
  do {
    selection::SelectAnimation(game);
    game.display.ScreenTransition(2);
  } while (s.menuItem >= menu::Search);

  s.playCommand = engine::play::kStart;
  s.command = s.menuItem == menu::Preview ? cmd::PreviewPage : cmd::SetupPage;
  engine::MenuResult chosen;
  while (cmd::isMenuPage(s.command)) {
    chosen = PuzzleMenuLoop(game);
    // Overrides the command PuzzleMenuLoop left, so that Continue leads to the set-up page. The
    // loop ends with another choice: Quit, Back or a number of pieces to play.
    if (chosen.choice == engine::MenuChoice::Continue) s.command = cmd::SetupPage;
  }
  if (chosen.choice == engine::MenuChoice::Quit) quitFromPlay(game);
  if (chosen.choice == engine::MenuChoice::Back) {
    game.player.CloseFli();
    game.display.ScreenTransition(2);
    return;
  }
  startGame(game, chosen.pieceCount);
  runPlayLoop(game);
  if (s.command == cmd::Quit) quitFromPlay(game);
  game.player.CloseFli();
  game.display.ScreenTransition(1);
  if (s.endStatus == cmd::Solved) hiscore::EvaluateResult(game);
}

int MainProgram(platform::Pc& pc) {
  // The large buffers live on the heap, once.
  const auto game = std::make_unique<Game>(pc, hiscore::SaveHiscores);
  return RunGame(*game);
}

int RunGame(Game& game) {
  GameState& s = game.state;
  // The folder is noted before StartUp, which may change it while looking for the program's own.
  game.random.seed(game.pc.timer().randomSeed());
  s.startFolder = game.pc.dos.currentFolder();
  return game.trap.Run([&game, &s]() -> int {
    try {
      StartUp(game);
      // StartUp leaves menuItem at Title, so the first selection needs a fresh start.
      s.menuItem = menu::Preview;
      s.typedNumber.clear();
      s.markedNumber = 0;
      s.listNext = 1;
      while (true) SelectionCycle(game);
    } catch (const platform::WindowClosed&) {
      game.closing = true;  // closing the window is the player's way out too
      QuitProgram(game, 1);
    }
  });
}

}  // namespace wtp1::game

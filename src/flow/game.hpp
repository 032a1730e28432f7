#pragma once
// Everything the game keeps for the whole run, over the stand-in PC.
#include "display/display.hpp"
#include "engine/engine_context.hpp"
#include "engine/menu_state.hpp"
#include "engine/play_state.hpp"
#include "flow/error_trap.hpp"
#include "flow/game_state.hpp"
#include "flow/random.hpp"
#include "hiscore_table/hiscore_file.hpp"
#include "media/fli_player.hpp"
#include "platform/pc.hpp"
#include "sound/sound_blaster.hpp"
#include "text/catalog.hpp"
#include "text/draw_context.hpp"
#include "text/text_renderer.hpp"

namespace wtp1::game {

struct Game;

// What the player answered the save's dialog; Saved also when no dialog was needed or possible.
enum class SaveAnswer { Saved, TryAgain, GoOn };

// The hiscore save with its retry dialog, which the exit runs. The dialog is a screen of the
// hiscore folder, which lies above the game's shared part: whoever makes the game hands it in.
using HiscoreSave = SaveAnswer (*)(Game& game);

struct Game {
  Game(platform::Pc& machine, HiscoreSave save)
      : pc(machine),
        saveHiscores(save),
        catalog(machine.language),
        display(machine.vga, machine.timer()),
        player(machine, display, draw),
        text(machine.vga, draw),
        engine{machine, text, draw, play, menu, player.nameRecord(), catalog},
        soundBlaster(machine),
        trap(machine, soundBlaster, player, state.scratchText, catalog) {}
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Members are made in the order they are declared, and the constructor hands several of them
  // to the ones declared later (display and draw to the player; text, draw, play, menu and the
  // player's name record and the catalog to the engine; the sound card and the player to the trap):
  // a new member goes after those it takes, and none may move up.
  platform::Pc& pc;
  HiscoreSave saveHiscores;
  text::Catalog catalog;  // the texts in the machine's language
  GameState state;
  Random random;
  display::Display display;
  engine::PlayState play;
  engine::MenuState menu;
  text::DrawContext draw;
  media::FliPlayer player;
  text::TextRenderer text;
  engine::EngineContext engine;
  sound::SoundBlaster soundBlaster;
  std::vector<std::uint8_t> soundBuffer = std::vector<std::uint8_t>(sound::kSoundBufferBytes);
  ErrorTrap trap;
  hiscore::HiscoreTable hiscores;
  hiscore::HiscoreFileState hiscoreFiles;
  bool closing = false;  // the window was closed: the exit asks nothing more
};

}  // namespace wtp1::game

// The start-up: the program's own folder, the opening sequence with the typed title, the devices,
// the title screen and the first search for animations.
#include "main/start_up.hpp"

#include <array>
#include <cctype>
#include <string_view>

#include "flow/exit.hpp"
#include "flow/folder_search.hpp"
#include "flow/key_release.hpp"
#include "flow/pictures.hpp"
#include "flow/print.hpp"
#include "flow/sound_effect.hpp"
#include "hiscore_table/hiscore_file.hpp"
#include "platform/codepage.hpp"
#include "platform/program_end.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::game {

namespace {

constexpr const char* kExecutable = "wtp1.exe";
// A step takes one character, end marks included. The German title reaches its "#" after 80 steps
// and the other 71 only wait; a translation needing more than 151 steps would be cut off.
constexpr int kOpeningSteps = 151;
// The original counted an empty loop here; 25 ms a step makes the sequence about 4 s long.
constexpr std::int64_t kOpeningPauseMs = 25;

// The typed title, code page 437: "_" ends a line, "#" the whole title. The last three lines
// are the credit of this re-creation.
constexpr std::size_t kTitleLineCount = 9;

std::string titleLine(const text::Catalog& catalog, std::size_t line) {
  constexpr std::array<std::string_view, kTitleLineCount> kNames = {
      "Wimmo_", "Tolvaris_", "Puzzle_", "_", "Version 3.1_", "_", "", "_", ""};
  if (line == 6) return catalog.text("Neu gebaut für Linux und SDL2") + "_";
  if (line == 8) return catalog.text("vom WTP1-Team") + "#";
  return std::string(kNames[line]);
}

bool ownFolderHoldsTheProgram(Game& game) {
  std::string path = game.state.animFolder;
  if (path.empty() || path.back() != '\\') path += '\\';
  try {
    return game.pc.dos.findFirst(path + kExecutable).has_value();
  } catch (const platform::DosError&) {
    // A folder that cannot be searched counts as the wrong one, so StartUp goes on to look for the
    // right one.
    return false;
  }
}

// Must run before each FolderSearch here, so that a search does not pick up where the last one
// stood.
void freshSearch(GameState& s, std::int16_t kind) {
  s.folderStack.fill("");
  s.resumeName.clear();
  s.searchDrive = 'Z';
  s.searchDepth = 0;
  s.menuItem = kind;
}

void boxLine(platform::Vga& vga, int row, std::string_view left, std::string_view inner,
             std::string_view right) {
  // Converted before it is padded: a frame character takes three bytes in UTF-8 but one in code
  // page 437, so only then does 48 count columns. Longer text is cut.
  std::string text = platform::cp437FromUtf8(inner);
  text.resize(48, ' ');
  vga.setCursor(row - 1, 14);
  vga.writeText(platform::cp437FromUtf8(left) + text + platform::cp437FromUtf8(right), 5, 0);
}

// Started elsewhere: search the drives for the program's folder and make it current.
void findOwnFolder(Game& game) {
  GameState& s = game.state;
  platform::Vga& vga = game.pc.vga;
  vga.setMode(platform::VideoMode::graphics640x480);
  vga.clearText(5, 0);
  game.pc.timer().waitMilliseconds(100);
  const std::string bar = "\xE2\x95\x90";  // ═
  std::string line;
  for (int i = 0; i < 48; ++i) line += bar;
  boxLine(vga, 10, "\xE2\x95\x94", line, "\xE2\x95\x97");
  boxLine(vga, 11, "\xE2\x95\x91",
          game.catalog.utf8(" Suche und wechsele in zugehöriges Verzeichnis. "), "\xE2\x95\x91");
  boxLine(vga, 12, "\xE2\x95\x91", "", "\xE2\x95\x91");
  boxLine(vga, 13, "\xE2\x95\x91",
          std::string(16, ' ') + std::string(game.catalog.utf8("Bitte warten!")), "\xE2\x95\x91");
  boxLine(vga, 14, "\xE2\x95\x9A", line, "\xE2\x95\x9D");
  game.pc.timer().waitMilliseconds(1000);
  freshSearch(s, menu::Preview);
  FolderSearch(game);
  // The search leaves its result in animFolder; empty means that nothing was found, and the start
  // cannot go on without the program's files.
  if (s.animFolder.empty()) {
    throw platform::DosError(platform::DosErrorCode::PathNotFound, "the program's own folder");
  }
  // DOS keeps a current folder for each drive, so the drive has to be selected as well as the
  // folder.
  game.pc.dos.selectDrive(s.animFolder[0]);
  game.pc.dos.changeFolder(s.animFolder);
}

struct TitleCursor {
  std::size_t line = 0;
  std::size_t position = 0;
  std::int16_t x = 16;
  std::int16_t y = 12;
};

void typeNextLetter(Game& game, TitleCursor& cursor) {
  const std::string text = titleLine(game.catalog, cursor.line);
  const char c = text[cursor.position];
  if (c == '#') return;  // the title is complete; the remaining steps only wait
  ++cursor.position;
  if (c == '_') {
    ++cursor.line;
    cursor.position = 0;
    cursor.y = static_cast<std::int16_t>(cursor.y + 18);
    cursor.x = 16;
    return;
  }
  Print(game, cursor.x, cursor.y, 249, std::string(1, c));
  cursor.x = static_cast<std::int16_t>(cursor.x + 8);
}

// Esc here leaves at once: nothing is loaded or started yet that would need saving or stopping.
void leaveDuringOpening(Game& game) {
  game.display.ScreenTransition(2);
  game.pc.vga.setMode(platform::VideoMode::text80x25);
  // findOwnFolder may have moved to another drive and folder; the player gets back the one the
  // program was started from.
  const std::string& start = game.state.startFolder;
  game.pc.dos.selectDrive(start[0]);
  game.pc.dos.changeFolder(start);
  platform::endProgram(0);
}

void openingSequence(Game& game) {
  game.state.textFont = 1;
  std::int16_t fade = 1;
  TitleCursor cursor;
  for (int step = 0; step < kOpeningSteps; ++step) {
    // A fade step and a letter share one pause, so the typing begins while the picture is still
    // coming up.
    if (fade < 3) game.display.FadeInStep(fade);
    typeNextLetter(game, cursor);
    game.pc.timer().waitMilliseconds(kOpeningPauseMs);
    // Does not wait for a key; any key but Esc is taken and dropped.
    const auto key = game.pc.keyboard.takeKey();
    if (key && key->character == platform::ascii::kEsc) leaveDuringOpening(game);
  }
}

void drawTitleScreen(Game& game) {
  LoadPicture(game, 1, "vogel.bmp");
  game.state.textFont = 1;
  Print(game, 64, 20, 249, "WIMMO  TOLVARIS  PUZZLE");
  Print(game, 92, 40, 248, game.catalog.text("Animationsplayer"));
  Print(game, 152, 165, 241, game.catalog.text("Beginn"));
  Print(game, 256, 165, 241, game.catalog.text("Escape"));
  // Printed over the words at the same places, these underline the keys to press: the B and the
  // Esc.
  Print(game, 152, 165, 241, "_");
  Print(game, 256, 165, 241, "___");
  HorizontalLine(game, 248, 7, 312, 163);
  HorizontalLine(game, 248, 7, 312, 181);
  VerticalLine(game, 248, 7, 163, 181);
  VerticalLine(game, 248, 312, 163, 181);
}

void titleKeyLoop(Game& game) {
  while (true) {
    const platform::KeyEntry key = game.pc.keyboard.readKey();
    WaitKeysReleased(game);
    // Makes b and B the same and leaves Esc as it is. Other keys just lead to the next read.
    const char c = static_cast<char>(std::toupper(key.character));
    if (c == 'B') {
      PlaySoundEffect(game, sound::effect::kBloop);
      // The same word at the same place in colour 249 instead of 241 marks the choice.
      Print(game, 152, 165, 249, game.catalog.text("Beginn"));
      return;
    }
    if (c == platform::ascii::kEsc) {
      PlaySoundEffect(game, sound::effect::kGoodbye);
      Print(game, 256, 165, 249, game.catalog.text("Escape"));
      // 0 because no animation is open yet; the ways out of the play pass 1.
      QuitProgram(game, 0);
    }
  }
}

}  // namespace

void StartUp(Game& game) {
  GameState& s = game.state;
  s.animFolder = game.pc.dos.currentFolder();
  // The program's folder must be current before the pictures are loaded, as they are given by bare
  // file names.
  if (!ownFolderHoldsTheProgram(game)) findOwnFolder(game);
  game.display.SetPlanarMode();
  game.display.ScreenTransition(0);
  game.pc.timer().waitMilliseconds(200);
  // Flag 0 does not set all the colours at once, which leaves them to the fade in openingSequence.
  LoadPicture(game, 0, "tobel.bmp");
  openingSequence(game);
  game.pc.timer().waitMilliseconds(1000);
  game.soundBlaster.DetectSoundBlaster(s.soundPort);
  hiscore::LoadHiscores(game.pc.dos, game.hiscores, game.hiscoreFiles);
  game.trap.CheckMouse();
  game.display.ScreenTransition(2);
  drawTitleScreen(game);
  s.menuItem = menu::Title;
  // Keys still down from the opening must not count as an answer to the title screen.
  WaitKeysReleased(game);
  PlaySoundEffect(game, sound::effect::kDreiton);
  titleKeyLoop(game);
  // findOwnFolder may already have searched, so its traces are cleared before the search for
  // animations.
  freshSearch(s, menu::Title);
  FolderSearch(game);
  game.display.ScreenTransition(2);
}

}  // namespace wtp1::game

// Stand-ins for the screens whose own code is not in place yet: a few lines each, enough for the
// cycle to run and show the animation. Each goes when its screen arrives.
#include <optional>

#include "engine/poll_key.hpp"
#include "main/screens.hpp"
#include "platform/program_end.hpp"

namespace wtp1::game {

namespace {

std::int16_t pollKeyCode(Game& game) { return engine::PollKey(game.pc.keyboard); }

void copyWorkRows(Game& game, std::uint16_t page, int firstRow, int rows) {
  platform::Vga& vga = game.pc.vga;
  vga.outWord(platform::Vga::kSequencerIndexPort, 0x0F02);
  vga.outWord(platform::Vga::kGraphicsIndexPort, 0x4105);
  for (int i = firstRow * 80; i < (firstRow + rows) * 80; ++i) {
    vga.readMemory(static_cast<std::uint16_t>(display::kWorkPage + i));
    vga.writeMemory(static_cast<std::uint16_t>(page + i), 0);
  }
  vga.outWord(platform::Vga::kGraphicsIndexPort, 0x4005);
}

std::uint16_t choosePage(Game& game) {
  GameState& s = game.state;
  s.pageFlag = s.pageFlag == 1 ? 0 : 1;
  game.draw.drawPageOffset = s.pageFlag == 1 ? display::kPage1 : display::kPage0;
  return game.draw.drawPageOffset;
}

}  // namespace

void StartUp(Game& game) {
  GameState& s = game.state;
  game.display.SetPlanarMode();
  game.display.ScreenTransition(0, 0);
  s.animFolder = game.pc.dos.currentFolder();
  if (s.animFolder.back() != '\\') s.animFolder += '\\';
  s.animFolder += "ANIM";
  s.animMask = s.animFolder + "\\*.fli";
  s.animCount = 0;
  try {
    for (auto name = game.pc.dos.findFirst(s.animMask); name; name = game.pc.dos.findNext()) {
      ++s.animCount;
    }
  } catch (const platform::DosError&) {
    s.animFolder.clear();
  }
  s.menuItem = menu::Title;
}

void SelectAnimation(Game& game) {
  GameState& s = game.state;
  std::optional<std::string> first;
  try {
    if (!s.animFolder.empty()) first = game.pc.dos.findFirst(s.animMask);
  } catch (const platform::DosError&) {
  }
  s.animPath = first ? s.animFolder + "\\" + *first + '\0' + "   1" : std::string();
  s.menuItem = menu::Preview;
}

void PuzzleMenu(Game& game) {
  GameState& s = game.state;
  if (s.command != cmd::MenuOpen) {
    game.menu.menuPage = static_cast<std::uint8_t>(s.command);
    s.command = cmd::MenuOpen;
  }
  copyWorkRows(game, display::kPage0, 0, 200);
  const std::int16_t key = pollKeyCode(game);
  if (key == 27) s.command = cmd::Quit;
  if (key == 13) s.command = game.menu.menuPage == 2 ? cmd::Back : cmd::StartBase + 9;
}

void ComposePuzzleFrame(Game& game) {
  copyWorkRows(game, choosePage(game), 10, 180);
  game.state.command = pollKeyCode(game);
}

void DrawEndPicture(Game& game) {
  copyWorkRows(game, choosePage(game), 10, 180);
  const std::int16_t key = pollKeyCode(game);
  if (key == 13) game.state.command = cmd::Continue;
  if (key == 27) game.state.command = cmd::Quit;
}

void EvaluateResult(Game&) {}



void PlaySoundEffect(Game& game, std::int16_t number) {
  game.state.lastSound = number;
}

void QuitProgram(Game& game, std::int16_t animationOpen) {
  if (animationOpen == 1) game.player.CloseFli();
  game.display.ScreenTransition(2, game.draw.drawPageOffset);
  game.pc.vga.setMode(platform::VideoMode::text80x25);
  const std::string& start = game.state.startFolder;
  game.pc.dos.selectDrive(start[0]);
  game.pc.dos.changeFolder(start);
  platform::endProgram(0);
}

}  // namespace wtp1::game

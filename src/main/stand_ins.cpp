// Stand-ins for the screens whose own code is not in place yet: a few lines each, enough for the
// cycle to run and show the animation. Each goes when its screen arrives.
#include <optional>

#include "engine/poll_key.hpp"
#include "main/folder_search.hpp"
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

// The start-up's devices and first folder search, without its opening sequence and title yet.
void StartUp(Game& game) {
  GameState& s = game.state;
  game.display.SetPlanarMode();
  game.display.ScreenTransition(0, 0);
  game.soundBlaster.DetectSoundBlaster(s.soundPort);
  hiscore::LoadHiscores(game.pc.dos, game.hiscores, game.hiscoreFiles);
  game.trap.CheckMouse();
  s.folderStack.fill("");
  s.resumeName.clear();
  s.searchDrive = 'Z';
  s.searchDepth = 0;
  s.menuItem = menu::Title;
  FolderSearch(game);
  game.display.ScreenTransition(2, 0);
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


}  // namespace wtp1::game

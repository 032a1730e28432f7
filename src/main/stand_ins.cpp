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

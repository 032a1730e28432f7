/*
 * Polls the keyboard, dropping buffered keys on the way, until a release code shows.
 */
#include "flow/key_release.hpp"

namespace wtp1::game {

namespace {

constexpr std::uint8_t kReleaseBit = 0x80;
constexpr std::uint8_t kExtendedPrefix = 0xE0;

}  // namespace

void WaitKeysReleased(Game& game) {
  platform::Keyboard& keyboard = game.pc.keyboard;
  while (true) {
    keyboard.takeKey();
    const std::uint8_t code = keyboard.readDataPort();
    // 0x9E ends the wait; 0xE0 has the high bit too but is only a prefix.
    if (code > kReleaseBit && code != kExtendedPrefix) return;
  }
}

}  // namespace wtp1::game

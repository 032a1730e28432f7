/*
 * Gives a character priority over its scan code, and flushes the buffer only after taking a key.
 */
#include "engine/poll_key.hpp"

namespace wtp1::engine {

KeyCode PollKey(platform::Keyboard& keyboard) {
  const auto key = keyboard.takeKey();
  if (!key) return 0;
  keyboard.flushBuffer();
  if (key->character != 0) return static_cast<KeyCode>(key->character);
  return static_cast<KeyCode>(key->scanCode << 8);
}

}  // namespace wtp1::engine

#pragma once
#include <cstdint>

#include "platform/keyboard.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::engine {

// A 16-bit key value: the character of an ordinary key, the scan code x 256 of an extended one.
using KeyCode = std::int16_t;

constexpr KeyCode extendedKey(std::uint8_t scanCode) {
  return static_cast<KeyCode>(scanCode * 256);
}

inline constexpr KeyCode kKeyBackspace = platform::ascii::kBackspace;
inline constexpr KeyCode kKeyEnter = platform::ascii::kEnter;
inline constexpr KeyCode kKeyEsc = platform::ascii::kEsc;
inline constexpr KeyCode kKeySpace = platform::ascii::kSpace;
inline constexpr KeyCode kKeyUp = extendedKey(platform::scan::kUp);
inline constexpr KeyCode kKeyDown = extendedKey(platform::scan::kDown);
inline constexpr KeyCode kKeyLeft = extendedKey(platform::scan::kLeft);
inline constexpr KeyCode kKeyRight = extendedKey(platform::scan::kRight);
inline constexpr KeyCode kKeyPgUp = extendedKey(platform::scan::kPgUp);
inline constexpr KeyCode kKeyPgDn = extendedKey(platform::scan::kPgDn);
inline constexpr KeyCode kKeyF1 = extendedKey(platform::scan::kF1);

// Reads the key waiting, if any, and discards the rest of the type-ahead buffer; 0 for none.
KeyCode PollKey(platform::Keyboard& keyboard);

}  // namespace wtp1::engine

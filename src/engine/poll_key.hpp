#pragma once
#include <cstdint>

#include "platform/keyboard.hpp"

namespace wtp1::engine {

// A 16-bit key value: the character of an ordinary key, the scan code x 256 of an extended one.
using KeyCode = std::int16_t;

inline constexpr KeyCode kKeyBackspace = 8;
inline constexpr KeyCode kKeyUp = 0x48 * 256;
inline constexpr KeyCode kKeyDown = 0x50 * 256;
inline constexpr KeyCode kKeyLeft = 0x4B * 256;
inline constexpr KeyCode kKeyRight = 0x4D * 256;
inline constexpr KeyCode kKeyPgUp = 0x49 * 256;
inline constexpr KeyCode kKeyPgDn = 0x51 * 256;
inline constexpr KeyCode kKeyF1 = 0x3B * 256;

// Reads the key waiting, if any, and discards the rest of the type-ahead buffer; 0 for none.
KeyCode PollKey(platform::Keyboard& keyboard);

}  // namespace wtp1::engine

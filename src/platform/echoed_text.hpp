#pragma once
// Text from outside (a name the user gave, a line of a file), echoed in a one-line message:
// control bytes shown, long text cut short, so that no message can be made to rewrite the terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace wtp1::platform {

// Bytes of the text echoed before it is cut.
inline constexpr std::size_t kEchoedBytes = 40;

// Bytes of a path echoed before it is cut; its head and its tail (the file's name) stay.
inline constexpr std::size_t kEchoedPathHead = 80;
inline constexpr std::size_t kEchoedPathTail = 120;

// 'TEXT' in single quotes; control bytes as \xNN; beyond kEchoedBytes cut at a character's
// start, with "..." and the whole length: '1111...' (100000 bytes).
std::string echoed(std::string_view text);

// As echoed, but a long path loses its middle: '/home/.../videos/clip.webm' (300 bytes).
std::string echoedPath(std::string_view path);

}  // namespace wtp1::platform

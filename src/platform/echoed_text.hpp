#pragma once
// Text from outside (a name the user gave, a line of a file), echoed in a one-line message:
// control bytes shown, long text cut short, so that no message can be made to rewrite the terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace wtp1::platform {

// Bytes of the text echoed before it is cut.
inline constexpr std::size_t kEchoedBytes = 40;

// 'TEXT' in single quotes; control bytes as \xNN; beyond kEchoedBytes cut at a character's
// start, with "..." and the whole length: '1111...' (100000 bytes).
std::string echoed(std::string_view text);

}  // namespace wtp1::platform

#pragma once
// Raising the game's DOS errors from inside the DOS layer.
#include <string_view>

#include "platform/dos.hpp"

namespace wtp1::platform {

[[noreturn]] void raise(DosErrorCode code, std::string_view subject);
[[noreturn]] void raiseErrno(int hostErrno, std::string_view subject, bool folderOnTheWay = false);

}  // namespace wtp1::platform

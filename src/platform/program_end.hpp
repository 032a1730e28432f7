#pragma once
#include <exception>

namespace wtp1::platform {

// The DOS "end program" call: unwinds the main line to the front end, which exits with the code.
struct ProgramEnd {
  int exitCode;
};

[[noreturn]] inline void endProgram(int exitCode) {
  throw ProgramEnd{exitCode};
}

// The player closed the window (or the script ended). Thrown once, at a point where time
// passes, so the game can leave through its normal exit.
class WindowClosed : public std::exception {
 public:
  const char* what() const noexcept override { return "the window was closed"; }
};

}  // namespace wtp1::platform

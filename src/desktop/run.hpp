#pragma once
// Sets up the stand-in PC from the command line, picks the front end and runs a program on it.
#include "host/pc_setup.hpp"

namespace wtp1::host {

// Exit codes: the program's own (0 after a normal end, 1 after its error screen),
// 2 for a bad option or script, or when no window can be opened, 3 when the headless host's
// sound recording could not be written (the game itself ended normally).
int runHost(int argc, char** argv, const Program& program);

}  // namespace wtp1::host

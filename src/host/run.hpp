#pragma once
// Sets up the stand-in PC from the command line, picks the front end and runs a program on it.
#include <filesystem>
#include <functional>

#include "host/options.hpp"
#include "platform/pc.hpp"

namespace wtp1::host {

// The program returns its exit code, or ends through platform::endProgram.
using Program = std::function<int(platform::Pc&)>;

// Exit codes: the program's own (0 after a normal end, 1 after its error screen),
// 2 for a bad option or script, or when no window can be opened, 3 when the headless host's
// sound recording could not be written (the game itself ended normally).
int runHost(int argc, char** argv, const Program& program);

// The pieces of runHost that another driver of the game shares.
// The folder of the game's files: the executable's own, or share/wtp1 beside an installed bin/
// or games/ (the install lays the files out so, wherever it was put).
std::filesystem::path gameFolderOf(const std::filesystem::path& executable);
// The stand-in PC as the options set it up, for the executable at that host path.
platform::PcConfig pcConfigFor(const Options& options, const std::filesystem::path& executable);
// The current drive and folder at start: --start, else the game folder. Throws OptionsError.
void enterStartFolder(platform::Dos& dos, const Options& options,
                      const std::filesystem::path& gameFolder);
// Runs the program to its end: its exit code, 0 when the window closed before it could end.
int runProgram(const Program& program, platform::Pc& pc);

}  // namespace wtp1::host

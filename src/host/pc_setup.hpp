#pragma once
// The stand-in PC as the options set it up, and a program's run on it: what every front end shares.
#include <filesystem>
#include <functional>

#include "host/options.hpp"
#include "platform/pc.hpp"

namespace wtp1::host {

// The program returns its exit code, or ends through platform::endProgram.
using Program = std::function<int(platform::Pc&)>;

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

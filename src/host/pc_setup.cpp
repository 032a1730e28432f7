#include "host/pc_setup.hpp"

#include <cstdlib>
#include <string>

#include "host/language_choice.hpp"
#include "platform/codepage.hpp"
#include "platform/program_end.hpp"

namespace wtp1::host {

namespace {

namespace fs = std::filesystem;
using platform::DosError;

fs::path defaultSaveFolder() {
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and HOME is tried
  // next.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return fs::path(xdg) / "wtp1";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local/share/wtp1";
  }
  return fs::temp_directory_path() / "wtp1";
}

}  // namespace

fs::path gameFolderOf(const fs::path& executable) {
  fs::path bin = executable.parent_path();
  // For /usr/bin/wtp1 this is /usr/share/wtp1, used only if that folder exists.
  fs::path installed = bin.parent_path() / "share/wtp1";
  std::error_code ec;
  const bool installedBin = bin.filename() == "bin" || bin.filename() == "games";
  if (installedBin && fs::is_directory(installed, ec)) return installed;
  return bin;
}

platform::PcConfig pcConfigFor(const Options& options, const fs::path& executable) {
  platform::PcConfig config;
  config.dos.gameFolder = gameFolderOf(executable);
  config.dos.executableHostName = executable.filename().string();
  config.dos.saveFolder = options.saveDir.value_or(defaultSaveFolder());
  config.dos.drives['C'] = config.dos.gameFolder;
  // Runs after the default C: is set, so --drive C=PATH replaces it.
  for (const DriveOption& drive : options.drives) config.dos.drives[drive.letter] = drive.folder;
  config.mouseInstalled = !options.noMouse;
  config.soundBlasterEnabled = !options.noSoundBlaster;
  config.seed = options.seed;
  config.language = options.language.value_or(languageFromEnvironment());
  return config;
}

void enterStartFolder(platform::Dos& dos, const Options& options, const fs::path& gameFolder) {
  const std::string start =
      options.start.value_or(dos.dosPathOf(gameFolder).value_or(std::string("C:\\")));
  try {
    // The drive is selected first, so that the folder change happens on it; the texts are code
    // page 437 and go back to UTF-8 for the message.
    dos.selectDrive(start[0]);
    dos.changeFolder(start);
  } catch (const DosError& e) {
    throw OptionsError("--start " + platform::utf8FromCp437(start) +
                       ": no such folder on the drives (" + platform::utf8FromCp437(e.what()) +
                       ")");
  }
}

int runProgram(const Program& program, platform::Pc& pc) {
  try {
    return program(pc);
  } catch (const platform::ProgramEnd& end) {
    return end.exitCode;
  } catch (const platform::WindowClosed&) {
    return 0;  // closed before the program could take its own way out
  }
}

}  // namespace wtp1::host

#pragma once
// The stand-in PC's set-up, given on the command line. The game itself reads none of it but
// the language, which the machine holds as a DOS machine held its country.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/language.hpp"

namespace wtp1::host {

struct DriveOption {
  char letter;
  std::filesystem::path folder;
};

// How the window draws: through the GPU's renderer, through SDL's own software path, or the
// one of the two that suits the machine (software where GL would be a software rasteriser).
enum class RendererChoice : std::uint8_t { automatic, software, accelerated };

struct Options {
  std::vector<DriveOption> drives;
  std::optional<std::string> start;  // L:\PATH
  std::optional<std::filesystem::path> saveDir;
  std::optional<std::uint32_t> seed;
  bool noMouse = false;
  bool noSoundBlaster = false;
  int scale = 3;
  bool scaleGiven = false;  // over the size the window had at the end of the last run
  bool fullscreen = false;
  RendererChoice renderer = RendererChoice::automatic;
  std::optional<platform::Language> language;  // else the locale's (host/language_choice.hpp)
  bool headless = false;
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> captureDir;
  std::optional<std::filesystem::path> audioOut;
  std::optional<std::int64_t> maxTicks;
  bool realtime = false;
  bool help = false;
  bool version = false;
};

// A bad option or value; the front end prints the message in one line and exits with 2.
class OptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Options parseOptions(std::span<const std::string_view> args);
// The value of --drive, L=PATH, with a folder that exists. Throws OptionsError.
DriveOption parseDrive(std::string_view text);
std::string usageText();
// "wtp1 VERSION", one line.
std::string versionText();

}  // namespace wtp1::host

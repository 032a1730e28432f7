#pragma once
// The soak's command line (the usage is in kSoakUsage).
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "soak/soak.hpp"

namespace wtp1::soak {

struct CommandLine {
  SoakSettings settings;
  std::optional<std::filesystem::path> saveFolder;
  bool keep = false;
  bool log = false;
  bool help = false;
};

extern const std::string_view kSoakUsage;

// The words after the program name, or the problem with them in one line.
std::variant<CommandLine, std::string> parseCommandLine(std::span<const std::string_view> args,
                                                        const std::filesystem::path& gameFolder);

}  // namespace wtp1::soak

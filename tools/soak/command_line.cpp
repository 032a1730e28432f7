/*
 * Turns the words after the program name into a CommandLine, or into one line that says what is
 * wrong with them. parseCommandLine walks the words and sets the plain flags itself, while an
 * option with a value goes to applyValue, which checks the value and stores it. The first problem
 * ends the walk, so a half-filled CommandLine is not returned.
 */
#include "soak/command_line.hpp"

#include <charconv>
#include <set>

#include "host/options.hpp"
#include "platform/echoed_text.hpp"

namespace wtp1::soak {

const std::string_view kSoakUsage =
    "usage: wtp1-soak [--seed N] [--hours H] [--variant A|B] [--game-dir DIR] [--save-dir DIR]\n"
    "                 [--drive L=DIR] [--keep] [--log]\n"
    "  --seed N       the random player's seed (default 1)\n"
    "  --hours H      virtual hours to play (default 4; fractions allowed)\n"
    "  --variant A|B  every game in this variant (default: both)\n"
    "  --game-dir DIR the game folder (default: the build's game folder)\n"
    "  --save-dir DIR the save folder (default: in the soak's temporary folder)\n"
    "  --drive L=DIR  one more drive for the folder search (repeatable); E: is the soak's own\n"
    "  --keep         keep the temporary folder, which is removed after a soak without fault\n"
    "  --log          print every program start and every screen entered\n";

namespace {

namespace fs = std::filesystem;

constexpr double kMostHours = 10'000;

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12x" leaves end short of the text's end and is refused. A value out of range is refused too,
// and for an unsigned type so is a minus sign.
template <typename Number>
std::optional<Number> numberOf(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Applies one option with its value; the problem, if any.
std::optional<std::string> applyValue(CommandLine& line, std::string_view option,
                                      std::string_view value) {
  if (option == "--seed") {
    const auto seed = numberOf<std::uint64_t>(value);
    if (!seed) return "--seed wants a whole number from 0 up";
    line.settings.seed = *seed;
  } else if (option == "--hours") {
    const auto hours = numberOf<double>(value);
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!hours || !(*hours > 0 && *hours < kMostHours)) {
      return "--hours wants a number above 0 and below 10000";
    }
    line.settings.hours = *hours;
  } else if (option == "--variant") {
    if (value != "A" && value != "B") return "--variant wants A or B";
    line.settings.variant = value == "A" ? 0 : 1;
  } else if (option == "--game-dir") {
    // The overload with an error_code does not throw, so a path that cannot be examined simply
    // counts as no folder.
    std::error_code ec;
    if (!fs::is_directory(value, ec)) return "--game-dir wants a folder that exists";
    line.settings.gameFolder = value;
  } else if (option == "--save-dir") {
    if (value.empty()) return "--save-dir wants a folder, not an empty name";
    line.saveFolder = value;
  } else {
    // parseDrive reports a bad value by throwing OptionsError; it becomes text here, so the caller
    // has one kind of problem to handle.
    try {
      const host::DriveOption drive = host::parseDrive(value);
      for (const host::DriveOption& earlier : line.settings.drives) {
        if (earlier.letter == drive.letter) {
          return "--drive " + std::string(1, drive.letter) + "= is given twice";
        }
      }
      line.settings.drives.push_back(drive);
    } catch (const host::OptionsError& e) {
      return std::string(e.what());
    }
  }
  return std::nullopt;
}

}  // namespace

std::variant<CommandLine, std::string> parseCommandLine(std::span<const std::string_view> args,
                                                        const fs::path& gameFolder) {
  CommandLine line;
  line.settings.gameFolder = gameFolder;
  const std::set<std::string_view> valueOptions = {"--seed",     "--hours",    "--variant",
                                                   "--game-dir", "--save-dir", "--drive"};
  std::set<std::string_view> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help") {
      // The walk goes on after --help, so a fault in a later word is still returned instead of the
      // help flag.
      line.help = true;
    } else if (arg == "--keep") {
      line.keep = true;
    } else if (arg == "--log") {
      line.log = true;
    } else if (valueOptions.contains(arg)) {
      if (i + 1 >= args.size()) return std::string(arg) + " needs a value";
      // A repeated --drive is allowed and stays out of this set; applyValue refuses a repeated
      // drive letter instead.
      if (arg != "--drive" && !given.insert(arg).second) {
        return std::string(arg) + " is given twice";
      }
      // The increment consumes the value, so the loop does not read it as an option; a value that
      // begins with two dashes is taken as it stands.
      if (auto problem = applyValue(line, arg, args[++i])) return *problem;
    } else {
      return "unknown option " + platform::echoed(arg) + " (see --help)";
    }
  }
  return line;
}

}  // namespace wtp1::soak

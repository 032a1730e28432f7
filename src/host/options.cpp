/*
 * Turns the command line into an Options value, or throws an OptionsError at the first thing it
 * cannot accept. parseOptions cuts each argument into name and value, finds the name in
 * optionTable and runs that entry's handler, which stores the parsed value in the shared Options.
 * Rules about a single value sit in the handlers' parsers; rules between options wait for
 * checkCombination after the last argument, so they hold in whatever order the options come. Drive
 * and save folders are looked up on the host while parsing, so the result depends on the file
 * system too.
 */
#include "host/options.hpp"

#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <set>

#include "host/language_choice.hpp"
#include "platform/codepage.hpp"
#include "platform/echoed_text.hpp"

namespace wtp1::host {

using platform::echoed;
using platform::echoedPath;

namespace {

namespace fs = std::filesystem;

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12x" leaves ptr short of the end and is refused. It skips no leading blanks and takes no '+'
// sign. Both bounds are inclusive.
template <typename Int>
Int parseInteger(std::string_view name, std::string_view text, Int min, Int max) {
  Int value{};
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max) {
    throw OptionsError("--" + std::string(name) + " wants a whole number from " +
                       std::to_string(min) + " to " + std::to_string(max) + ", not " +
                       echoed(text));
  }
  return value;
}

std::string notAFolder(fs::file_type type) {
  return type == fs::file_type::regular ? "is a file, not a folder" : "is not a folder";
}

// The game makes a missing save folder when it first saves, at the exit; a name that can never
// be one is refused now. A folder that cannot be made below an existing one is left to the
// game's own save dialog.
fs::path parseSaveDir(std::string_view text) {
  if (text.empty()) throw OptionsError("--save-dir wants a folder, not an empty name");
  fs::path folder(text);
  std::error_code ec;
  // The error_code overload keeps a failed lookup from throwing. A missing folder then fails
  // exists() and is accepted, and only something present that is not a folder is refused.
  const fs::file_status status = fs::status(folder, ec);
  if (fs::exists(status) && !fs::is_directory(status)) {
    throw OptionsError("--save-dir " + echoedPath(text) + " " + notAFolder(status.type()));
  }
  return folder;
}

fs::path parsePath(std::string_view name, std::string_view text) {
  if (text.empty())
    throw OptionsError("--" + std::string(name) + " wants a name, not an empty one");
  return fs::path(text);
}

// Looks at the first two characters only, so "c:\games" gives 'C' and the caller must check what
// follows the colon.
char parseDriveLetter(std::string_view text, std::string_view option) {
  if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    throw OptionsError("--" + std::string(option) + " wants a drive letter A to Z, not " +
                       echoed(text));
  }
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

// DOS names are code page 437; the command line is UTF-8.
std::string dosPathFromUtf8(std::string_view text) {
  std::string out;
  // The loop has no step of its own: decodeUtf8At moves pos past the character it read. One
  // character can take several bytes in and gives one byte out, so "é" (two bytes in UTF-8)
  // becomes the single byte 0x82.
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = platform::decodeUtf8At(text, pos);
    const auto code =
        c == platform::kReplacementCharacter ? std::nullopt : platform::cp437FromUnicode(c);
    if (!code) {
      throw OptionsError("--start " + echoed(text) +
                         ": a DOS name holds only characters of code page 437");
    }
    out += static_cast<char>(*code);
  }
  return out;
}

// The drive check runs for its exception alone and its upper-case letter is dropped, so the path
// keeps the case it was typed in. It also guarantees two characters, and the size test a third,
// before text[2] is read. "C:GAMES" is refused because it depends on a current folder.
std::string parseStart(std::string_view text) {
  parseDriveLetter(text, "start");
  if (text.size() < 3 || (text[2] != '\\' && text[2] != '/')) {
    throw OptionsError("--start wants L:\\PATH (an absolute DOS path), not " + echoed(text));
  }
  return dosPathFromUtf8(text);
}

void addDrive(Options& o, std::string_view text) {
  const DriveOption drive = parseDrive(text);
  // parseDrive has already put the letter in upper case, so c=/a and C=/b count as the same drive.
  for (const DriveOption& earlier : o.drives) {
    if (earlier.letter == drive.letter) {
      throw OptionsError("--drive " + std::string(1, drive.letter) + "= is given twice");
    }
  }
  o.drives.push_back(drive);
}

RendererChoice parseRenderer(std::string_view text) {
  if (text == "auto") return RendererChoice::automatic;
  if (text == "software") return RendererChoice::software;
  if (text == "accelerated") return RendererChoice::accelerated;
  throw OptionsError("--renderer wants auto, software or accelerated, not " + echoed(text));
}

platform::Language parseLanguage(std::string_view text) {
  if (const auto language = languageNamed(text)) return *language;
  throw OptionsError("--lang wants de or en, not " + echoed(text));
}

// takesValue tells parseOptions whether to fetch a value before it calls apply; a flag's apply
// gets an empty view, which the flag handlers ignore.
struct OptionSpec {
  bool takesValue;
  std::function<void(Options&, std::string_view)> apply;
};

// Built at the first call and shared from then on. The transparent std::less<> lets find() take a
// string_view without making a string of it. The keys live as long as the table, which
// parseOptions relies on when it keeps views of them.
const std::map<std::string, OptionSpec, std::less<>>& optionTable() {
  static const std::map<std::string, OptionSpec, std::less<>> table = {
      {"drive", {true, addDrive}},
      {"start", {true, [](Options& o, std::string_view v) { o.start = parseStart(v); }}},
      {"save-dir", {true, [](Options& o, std::string_view v) { o.saveDir = parseSaveDir(v); }}},
      {"seed",
       {true,
        [](Options& o, std::string_view v) {
          o.seed = parseInteger<std::uint32_t>("seed", v, 0, UINT32_MAX);
        }}},
      {"no-mouse", {false, [](Options& o, std::string_view) { o.noMouse = true; }}},
      {"no-soundblaster", {false, [](Options& o, std::string_view) { o.noSoundBlaster = true; }}},
      {"scale",
       {true,
        [](Options& o, std::string_view v) {
          o.scale = parseInteger<int>("scale", v, 1, 12);
          // Tells an explicit --scale 3 from the default, which is also 3.
          o.scaleGiven = true;
        }}},
      {"fullscreen", {false, [](Options& o, std::string_view) { o.fullscreen = true; }}},
      {"renderer", {true, [](Options& o, std::string_view v) { o.renderer = parseRenderer(v); }}},
      {"lang", {true, [](Options& o, std::string_view v) { o.language = parseLanguage(v); }}},
      {"headless", {false, [](Options& o, std::string_view) { o.headless = true; }}},
      {"script", {true, [](Options& o, std::string_view v) { o.script = parsePath("script", v); }}},
      {"capture",
       {true, [](Options& o, std::string_view v) { o.captureDir = parsePath("capture", v); }}},
      {"audio-out",
       {true, [](Options& o, std::string_view v) { o.audioOut = parsePath("audio-out", v); }}},
      {"max-ticks",
       {true,
        [](Options& o, std::string_view v) {
          // The upper bound leaves room to multiply the count by 65536 without overflowing 64
          // bits.
          o.maxTicks = parseInteger<std::int64_t>("max-ticks", v, 1, INT64_MAX / 65536);
        }}},
      {"realtime", {false, [](Options& o, std::string_view) { o.realtime = true; }}},
      {"help", {false, [](Options& o, std::string_view) { o.help = true; }}},
      {"version", {false, [](Options& o, std::string_view) { o.version = true; }}},
  };
  return table;
}

void checkCombination(const Options& o) {
  // Names the first of these options that is present, in this fixed order and not in the order
  // typed. With --capture and --script both given but no --headless, the message speaks of
  // --script.
  const char* headlessOnly = o.script       ? "--script"
                             : o.captureDir ? "--capture"
                             : o.audioOut   ? "--audio-out"
                             : o.maxTicks   ? "--max-ticks"
                             : o.realtime   ? "--realtime"
                                            : nullptr;
  if (headlessOnly != nullptr && !o.headless) {
    throw OptionsError(std::string(headlessOnly) + " belongs to the headless host: add --headless");
  }
  // --help and --version lift this demand, but not the one above: --help with --script and no
  // --headless is still refused.
  if (o.headless && !o.script && !o.maxTicks && !o.help && !o.version) {
    throw OptionsError(
        "--headless needs --script FILE or --max-ticks N: without either it ends at once");
  }
}

}  // namespace

DriveOption parseDrive(std::string_view text) {
  const auto eq = text.find('=');
  // The '=' must be the second character, so "CD=/x" and a text without '=' both fail here. As the
  // test comes first, text[0] is read only when it exists. "C=" fails the last test, having
  // nothing after the sign.
  if (eq != 1 || !std::isalpha(static_cast<unsigned char>(text[0])) || eq + 1 >= text.size()) {
    throw OptionsError("--drive wants L=PATH (a drive letter, '=', a folder), not " + echoed(text));
  }
  const fs::path folder(text.substr(eq + 1));
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) {
    throw OptionsError("--drive " + echoed(text) + ": the folder " + echoedPath(folder.string()) +
                       " does not exist");
  }
  if (!fs::is_directory(status)) {
    throw OptionsError("--drive " + echoed(text) + ": " + echoedPath(folder.string()) + " " +
                       notAFolder(status.type()));
  }
  // The letter leaves here in upper case, which the duplicate check in addDrive and the drive
  // table filled from these options count on.
  return {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))), folder};
}

Options parseOptions(std::span<const std::string_view> args) {
  Options options;
  std::set<std::string_view> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!arg.starts_with("--")) throw OptionsError("unknown argument " + echoed(arg));
    arg.remove_prefix(2);
    std::optional<std::string_view> inlineValue;
    // Only the first '=' separates name from value, so "--drive=C=/games" gives the name drive and
    // the value "C=/games". "--seed=" has an inline value that is empty, which is not the same as
    // none: the option's own parser gets to refuse it.
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    const auto it = optionTable().find(arg);
    if (it == optionTable().end()) {
      throw OptionsError("unknown option " + echoed("--" + std::string(arg)) + " (see --help)");
    }
    // A value given again would silently win over the first; a flag twice changes nothing.
    if (it->second.takesValue && it->first != "drive" && !given.insert(it->first).second) {
      throw OptionsError("--" + it->first + " is given twice");
    }
    const OptionSpec& option = it->second;
    if (!option.takesValue) {
      if (inlineValue) throw OptionsError("--" + std::string(arg) + " takes no value");
      option.apply(options, {});
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) throw OptionsError("--" + std::string(arg) + " needs a value");
      // The next argument is taken whatever it looks like, so "--seed --help" fails as a bad
      // number and does not show the help. Advancing i keeps the loop from reading the value as an
      // option.
      inlineValue = args[++i];
    }
    option.apply(options, *inlineValue);
  }
  checkCombination(options);
  return options;
}

// This text is written by hand, apart from optionTable, so a new option or a changed default has
// to be entered in both. The raw literal lets L:\PATH stand without escapes and already ends in a
// newline.
std::string usageText() {
  return R"(Usage: wtp1 [options]
The options set up the stand-in PC; the game itself reads none of them but --lang.
  --drive L=PATH     map drive L: to a host folder (repeatable; default C: = the game folder)
  --start L:\PATH    current drive and folder at start (default: the game folder)
  --save-dir PATH    where the game's own files are written (default ~/.local/share/wtp1)
  --seed N           random seed instead of the time of day
  --no-mouse         no mouse driver installed
  --no-soundblaster  no Sound Blaster card (PC speaker only)
  --scale N          window size, N times 320x240 (default: as the last run left it, or 3)
  --fullscreen       start in full screen (Alt+Enter toggles; default: as the last run left it)
  --renderer WHICH   auto (default), software or accelerated: how the window draws
  --lang de|en       the game's language (default: English where the locale's LANGUAGE,
                     LC_ALL, LC_MESSAGES or LANG asks for it, else German)
  --headless         no window; virtual clock; input from --script (or only --max-ticks)
  --script FILE      headless: the script of input commands (a file of at most 4 MiB)
  --capture DIR      headless: folder for 'snap' captures
  --audio-out FILE   headless: record the sound output as a WAV file (exit 3 if it fails)
  --max-ticks N      headless: end the run after N timer ticks
  --realtime         headless: run on the real clock
  --help             this text
  --version          the version
In the window: Ctrl+F10 releases the captured mouse, Alt+Enter toggles full screen.
)";
}

std::string versionText() {
  return std::string("wtp1 ") + WTP1_VERSION + "\n";
}

}  // namespace wtp1::host

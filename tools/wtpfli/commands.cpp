/*
 * Runs the wtpfli command line: runWtpfli picks the command, splitWords sorts the words of encode
 * and decode into files and options, and the FLI, PNG, import and export functions do the work.
 * Bad usage returns through usageError, while failures thrown inside a command end in the one
 * catch of runWtpfli as a message and kExitFailed. The help functions share the table kCommands,
 * but the dispatch in runWtpfli is written out separately, so a new command needs an entry in both
 * places.
 */
#include "wtpfli/commands.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "fli/fli_file.hpp"
#include "platform/echoed_text.hpp"
#include "wtpfli/decode.hpp"
#include "wtpfli/export.hpp"
#include "wtpfli/import.hpp"
#include "wtpfli/indexed_png.hpp"
#include "wtpfli/pending_file.hpp"

namespace wtp1::fli {

using platform::echoedPath;
namespace {

// Each command's usage and what it does, for --help and COMMAND --help.
struct CommandHelp {
  std::string_view name;
  // May span several lines and has no line break at its end; indented adds it.
  std::string_view usage;
  // Ends with a line break, which printCommandHelp relies on as it prints the text unchanged
  // before the exit status.
  std::string_view details;
};

constexpr std::array<CommandHelp, 5> kCommands = {{
    {"info", "wtpfli info FILE",
     "header fields, frames, chunk counts and whether the game's player accepts FILE\n"},
    {"encode", "wtpfli encode IN_DIR OUT.FLI [--speed JIFFIES]",
     "IN_DIR/0001.png, 0002.png, ...: 320x200 palette PNGs, one a frame; the FLI plays\n"
     "them in a loop (speed in 1/70 s, default 4)\n"},
    {"decode", "wtpfli decode FILE OUT_DIR [--frames N]",
     "one pass of FILE as the game shows it, through its own FLI player: OUT_DIR/0001.png,\n"
     "... (320x200, the DAC as palette), frames 1 to the header's count or the first N\n"},
    {"import",
     "wtpfli import INPUT OUT.FLI [--fit crop|pad] [--start SECONDS] [--length SECONDS]\n"
     "              [--dither LEVEL] [--keep DISTANCE] [--force] [--quiet]",
     "a video file (MP4, WebM, MKV, MOV, AVI, GIF, APNG, ...) into an FLI: fitted to\n"
     "the 4:3 screen (crop by default, or pad with black bars), one frame a timer tick,\n"
     "up to 60 s unless --length says; 256 colours, a new palette where the scene\n"
     "changes; dither level 0..1 (default 0.5); pixels that changed by at most\n"
     "DISTANCE (0..255, default 6) keep their colour index; --force replaces OUT,\n"
     "--quiet shows no progress\n"},
    {"export", "wtpfli export FILE.FLI OUT.gif|OUT.mp4|OUT.webm|OUT.png [--force]",
     "one pass through the game's player, 320x240 (the 4:3 screen), a frame a timer tick\n"
     "as the game shows it: GIF, H.264 MP4, VP9 WebM or animated PNG; --force replaces OUT\n"},
}};

constexpr std::string_view kExitStatus =
    "exit status: 0 done, 1 refused or failed (reason on stderr), 2 bad usage\n";

// Continuation lines of a usage or its details, indented under the first.
std::string indented(std::string_view text, std::size_t by) {
  std::string out;
  // Each line is copied with a line break, and every line but the first gets the indent: "a\nb" by
  // 7 gives "a", then seven spaces and "b". A text that ends in a line break leaves start at its
  // size, so no empty line is added.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    // On the last line end is npos, which makes substr take all that is left.
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!out.empty()) out += std::string(by, ' ');
    out += line;
    out += '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

void printHelp(std::ostream& out) {
  out << "usage: ";
  for (const CommandHelp& c : kCommands) {
    // Comparing addresses finds the first entry, which follows "usage: " on the same line. The
    // others get seven spaces, the width of that word, and so do continuation lines.
    out << (&c == kCommands.data() ? "" : "       ") << indented(c.usage, 7);
  }
  out << "       wtpfli COMMAND --help\n       wtpfli --help | --version\n\n";
  for (const CommandHelp& c : kCommands) {
    // Names are padded to a column of eight, the indent of the details. A name longer than eight
    // characters would make this unsigned subtraction wrap round.
    out << c.name << std::string(8 - c.name.size(), ' ') << indented(c.details, 8);
  }
  out << kExitStatus;
}

void printCommandHelp(const CommandHelp& c, std::ostream& out) {
  out << "usage: " << indented(c.usage, 7) << "\n" << c.details << kExitStatus;
}

// The pointer leads into the constant table, so it stays valid; null means there is no such
// command.
const CommandHelp* commandHelp(std::string_view name) {
  for (const CommandHelp& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

bool asksForHelp(std::string_view word) {
  return word == "--help" || word == "-h";
}

std::string chunkName(std::uint16_t type) {
  switch (type) {
    case chunk::kColour:
      return "colour";
    case chunk::kLineDelta:
      return "line delta";
    case chunk::kBlack:
      return "black";
    case chunk::kByteRun:
      return "byte run";
    case chunk::kCopy:
      return "copy";
    default:
      return "unknown";
  }
}

std::string hex4(std::uint16_t value) {
  std::ostringstream text;
  // The digits are not padded: 0xAF11 prints in full, but 0x0012 prints as 0x12.
  text << "0x" << std::hex << std::uppercase << value;
  return text.str();
}

bool parseNumber(std::string_view text, unsigned long max, unsigned long& value) {
  // from_chars skips no blanks and takes no sign for an unsigned number, and the end test refuses
  // leftovers, so "12x", "-5" and an empty text all fail. A number above max has already been
  // stored in value by then, so callers may use value only after true.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= max;
}

// A PendingFile: an existing target is replaced, never written through a link.
void writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  PendingFile pending(path, true);
  pending.write(bytes);
  pending.commit();
}

// Returns the exit status so that a caller can report and leave in one statement.
int usageError(std::ostream& err, std::string_view problem) {
  err << "wtpfli: " << problem << " (wtpfli --help shows the usage)\n";
  return kExitBadUsage;
}

// The words after a command: its files, and the options of `valueOptions` with their values,
// each at most once; the problem when they are not.
struct CommandWords {
  // These views point into the caller's argument text, which must outlive this struct.
  std::vector<std::string_view> files;
  std::map<std::string_view, std::string_view> values;
};

// Gives the sorted words, or a string saying what is wrong with them. With --speed allowed, "in
// --speed 6 out.fli" yields the files in and out.fli and the value 6.
std::variant<CommandWords, std::string> splitWords(std::span<const std::string_view> args,
                                                   std::span<const std::string_view> valueOptions) {
  CommandWords words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view word = args[i];
    // Only two dashes mark an option; a word with a single dash counts as a file.
    if (!word.starts_with("--")) {
      words.files.push_back(word);
      continue;
    }
    if (std::find(valueOptions.begin(), valueOptions.end(), word) == valueOptions.end()) {
      return "unknown option " + std::string(word);
    }
    if (i + 1 >= args.size()) return std::string(word) + " needs a value";
    // Taking the value here moves i past it, so it is not read again as a file, and it is accepted
    // even if it starts with dashes. emplace refuses a key that is already there, which is how a
    // repeated option is noticed.
    if (!words.values.emplace(word, args[++i]).second) return std::string(word) + " is given twice";
  }
  return words;
}

int runInfo(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  const FliInfo info = inspectFli(readFliFile(file));
  out << echoedPath(file.string()) << "\n" << describeFli(info);
  // The description goes to out in either case; a refusal adds its reason on err and changes the
  // exit status.
  if (info.accepted) return kExitOk;
  err << "wtpfli: " << echoedPath(file.string())
      << ": the game's player refuses it: " << info.reason << "\n";
  return kExitFailed;
}

int runEncode(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  constexpr std::array<std::string_view, 1> kOptions = {"--speed"};
  const auto split = splitWords(args, kOptions);
  if (const auto* problem = std::get_if<std::string>(&split)) return usageError(err, *problem);
  const CommandWords& words = std::get<CommandWords>(split);
  if (words.files.size() != 2) return usageError(err, "encode takes IN_DIR OUT.FLI");
  EncodeOptions options;
  // Without the option, options keeps the speed it was built with.
  if (const auto speed = words.values.find("--speed"); speed != words.values.end()) {
    unsigned long value = 0;
    // The limit is the largest 16-bit value, so the cast below loses nothing.
    if (!parseNumber(speed->second, 0xFFFF, value)) {
      return usageError(err, "--speed wants a whole number from 0 to 65535");
    }
    options.speed = static_cast<std::uint16_t>(value);
  }
  const std::filesystem::path folder(words.files[0]);
  const std::filesystem::path target(words.files[1]);
  // All pictures are read and encoded before the target is touched, so a bad picture ends the
  // command by an exception with no output begun.
  const auto frames = readFrameFolder(folder);
  const auto bytes = encodeFli(frames, options);
  writeWholeFile(target, bytes);
  out << "wrote " << echoedPath(target.string()) << ": " << frames.size()
      << " frames and the ring frame, " << bytes.size() << " bytes\n";
  return kExitOk;
}

void makeOutputFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Whether the folder exists now decides, not the result of the call above, so one that was
  // already there is accepted. ec only adds a reason to the message, and an empty ec means
  // something else holds the name.
  if (!std::filesystem::is_directory(folder)) {
    throw std::runtime_error(echoedPath(folder.string()) + ": cannot make the folder" +
                             (ec ? " (" + ec.message() + ")" : std::string(" (a file is there)")));
  }
}

int runDecode(std::span<const std::string_view> args, std::ostream& err) {
  constexpr std::array<std::string_view, 1> kOptions = {"--frames"};
  const auto split = splitWords(args, kOptions);
  if (const auto* problem = std::get_if<std::string>(&split)) return usageError(err, *problem);
  const CommandWords& words = std::get<CommandWords>(split);
  if (words.files.size() != 2) return usageError(err, "decode takes FILE OUT_DIR");
  // 0 stands for no --frames given, which is why a 0 typed by the user is refused below.
  unsigned long frames = 0;
  if (const auto given = words.values.find("--frames"); given != words.values.end()) {
    if (!parseNumber(given->second, 0xFFFF, frames) || frames == 0) {
      return usageError(err, "--frames wants a whole number from 1 to 65535");
    }
  }
  const std::filesystem::path source(words.files[0]);
  const std::filesystem::path outDir(words.files[1]);
  const DecodeResult result = decodeWithPlayer(
      source, static_cast<int>(frames), [&outDir](int number, const IndexedFrame& frame) {
        // The folder is made only when picture 1 arrives, so a file that yields no picture leaves
        // no empty folder behind.
        if (number == 1) makeOutputFolder(outDir);
        char name[16];
        // Four digits are the least, not the most: 7 gives 0007.png and 12345 gives 12345.png. The
        // 16 bytes have room for either.
        std::snprintf(name, sizeof name, "%04d.png", number);
        writeIndexedPng(outDir / name, frame);
      });
  // An incomplete pass counts as failure, but the pictures written before it stopped stay in the
  // folder.
  if (!result.complete) {
    err << "wtpfli: " << echoedPath(source.string()) << ": " << result.reason << " ("
        << result.framesDecoded << " frames decoded before)\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

std::string describeFli(const FliInfo& info) {
  std::ostringstream text;
  text << "  bytes in file:  " << info.bytesInFile << "\n";
  // The magic number is the header's fifth and sixth byte, so a shorter file has none to show.
  if (info.bytesInFile >= 6) {
    text << "  magic:          " << hex4(info.magic) << "\n";
  }
  // Without a complete header these fields mean nothing; the notes and the player's verdict below
  // are still printed.
  if (info.headerComplete) {
    text << "  header size:    " << info.headerFileSize << "\n"
         << "  picture:        " << info.width << "x" << info.height << ", " << info.depth
         << " bits, flags " << info.flags << "\n"
         << "  speed:          " << info.speed << " x 1/70 s\n"
         << "  frames counted: " << info.frameCount << "\n"
         << "  frames in file: " << info.frames.size()
         << (info.ringFrame ? " (ring frame present)" : " (no ring frame)") << "\n"
         << "  largest frame:  " << info.largestFrame << " bytes\n";
    for (const auto& [type, count] : info.chunkCounts) {
      text << "  chunk " << type << " (" << chunkName(type) << "): " << count << "\n";
    }
  }
  for (const auto& warning : info.warnings) text << "  note: " << warning << "\n";
  text << "  game's player:  "
       << (info.accepted ? std::string("accepts it") : "refuses it: " + info.reason) << "\n";
  return text.str();
}

std::vector<IndexedFrame> readFrameFolder(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder)) {
    throw std::runtime_error(echoedPath(folder.string()) + ": not a folder");
  }
  // A directory is listed in no particular order. The map sorts by number, which sets the frame
  // order and lets the loop below find gaps.
  std::map<unsigned long, std::filesystem::path> numbered;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    unsigned long number = 0;
    // Eight characters leave exactly four before the extension, and parseNumber wants them all to
    // be digits: 0012.png is picture 12, while cover.png is passed over.
    if (name.size() == 8 && (name.ends_with(".png") || name.ends_with(".PNG")) &&
        parseNumber(std::string_view(name).substr(0, 4), 9999, number)) {
      // A pipe or a device by that name would be waited on or read without end.
      if (!entry.is_regular_file())
        throw std::runtime_error(echoedPath(entry.path().string()) + ": no regular file");
      numbered[number] = entry.path();
    }
  }
  // The lowest number has to be 1, so a 0000.png is refused here as well.
  if (numbered.empty() || numbered.begin()->first != 1) {
    throw std::runtime_error(echoedPath(folder.string()) + ": no 0001.png to start with");
  }
  std::vector<IndexedFrame> frames;
  for (const auto& [number, path] : numbered) {
    // The frames read so far tell which number is due. With 1, 2 and 4 in the folder, two are
    // loaded when 4 comes up, and the message says frame 3 is missing before 0004.png.
    if (number != frames.size() + 1) {
      throw std::runtime_error(echoedPath(folder.string()) + ": frame " +
                               std::to_string(frames.size() + 1) + " is missing before " +
                               path.filename().string());
    }
    frames.push_back(readIndexedPng(path));
  }
  return frames;
}

// Expects args without the program's name, as args[0] is taken for the command. The return value
// is the exit status.
int runWtpfli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usageError(err, "no command");
  const std::string_view command = args[0];
  const auto rest = args.subspan(1);
  if (asksForHelp(command) || command == "help") {
    printHelp(out);
    return kExitOk;
  }
  if (command == "--version") {
    out << "wtpfli " << WTP1_VERSION << "\n";
    return kExitOk;
  }
  // Looks for a help word anywhere after a known command, before the words are split; otherwise
  // --help would be an unknown option and -h a file. An unknown command falls through to the usage
  // error at the end.
  if (const CommandHelp* help = commandHelp(command);
      help != nullptr && std::any_of(rest.begin(), rest.end(), asksForHelp)) {
    printCommandHelp(*help, out);
    return kExitOk;
  }
  // The commands report a missing file, a bad picture or a failed write by throwing; here that
  // becomes one line on err and kExitFailed.
  try {
    if (command == "info") {
      if (rest.size() != 1) return usageError(err, "info takes one FILE");
      return runInfo(std::filesystem::path(rest[0]), out, err);
    }
    if (command == "encode") return runEncode(rest, out, err);
    if (command == "decode") return runDecode(rest, err);
    if (command == "import") return runImport(rest, out, err);
    if (command == "export") return runExport(rest, out, err);
  } catch (const std::exception& failure) {
    err << "wtpfli: " << failure.what() << "\n";
    return kExitFailed;
  }
  // Reached only when no name above matched, since each branch returns.
  return usageError(err, "unknown command " + std::string(command));
}

}  // namespace wtp1::fli

#include "wtpfli/commands.hpp"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "wtpfli/decode.hpp"
#include "wtpfli/export.hpp"
#include "wtpfli/import.hpp"
#include "wtpfli/indexed_png.hpp"

namespace wtp1::fli {
namespace {

constexpr std::string_view kSynopsis =
    "usage: wtpfli info FILE\n"
    "       wtpfli encode IN_DIR OUT.FLI [--speed JIFFIES]\n"
    "       wtpfli decode FILE OUT_DIR [--frames N]\n"
    "       wtpfli import INPUT OUT.FLI [--fit crop|pad] [--start SECONDS] [--length SECONDS]\n"
    "                     [--dither LEVEL] [--keep DISTANCE] [--force] [--quiet]\n"
    "       wtpfli export FILE.FLI OUT.gif|OUT.mp4|OUT.webm|OUT.png [--force]\n"
    "       wtpfli --help\n";

constexpr std::string_view kDetails =
    "info    header fields, frames, chunk counts and whether the game's player accepts FILE\n"
    "encode  IN_DIR/0001.png, 0002.png, ...: 320x200 palette PNGs, one a frame; the FLI plays\n"
    "        them in a loop (speed in 1/70 s, default 4)\n"
    "decode  one pass of FILE as the game shows it, through its own FLI player: OUT_DIR/0001.png,\n"
    "        ... (320x200, the DAC as palette), frames 1 to the header's count or the first N\n"
    "import  a video file (MP4, WebM, MKV, MOV, AVI, GIF, APNG, ...) into an FLI: fitted to\n"
    "        the 4:3 screen (crop by default, or pad with black bars), one frame a timer tick,\n"
    "        up to 60 s unless --length says; 256 colours, a new palette where the scene\n"
    "        changes; dither level 0..1 (default 0.5); pixels that changed by at most\n"
    "        DISTANCE (0..255, default 6) keep their colour index\n"
    "export  one pass through the game's player, 320x240 (the 4:3 screen), at the header's\n"
    "        speed: GIF, H.264 MP4, VP9 WebM or animated PNG\n"
    "exit status: 0 done, 1 refused or failed (reason on stderr), 2 bad usage\n";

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
  text << "0x" << std::hex << std::uppercase << value;
  return text.str();
}

bool parseNumber(std::string_view text, unsigned long max, unsigned long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= max;
}

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path) {
  if (std::filesystem::is_directory(path)) throw std::runtime_error(path.string() + ": a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot open");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error(path.string() + ": cannot read");
  return bytes;
}

void writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (out.flush()) return;
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  throw std::runtime_error(path.string() + ": cannot write");
}

int usageError(std::ostream& err, std::string_view problem) {
  err << "wtpfli: " << problem << "\n" << kSynopsis;
  return kExitBadUsage;
}

int runInfo(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  const FliInfo info = inspectFli(readWholeFile(file));
  out << file.string() << "\n" << describeFli(info);
  if (info.accepted) return kExitOk;
  err << "wtpfli: " << file.string() << ": the game's player refuses it: " << info.reason << "\n";
  return kExitFailed;
}

int runEncode(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2 && args.size() != 4) return usageError(err, "encode takes IN_DIR OUT.FLI");
  EncodeOptions options;
  if (args.size() == 4) {
    unsigned long speed = 0;
    if (args[2] != "--speed" || !parseNumber(args[3], 0xFFFF, speed)) {
      return usageError(err, "encode takes only --speed JIFFIES (0..65535) after its files");
    }
    options.speed = static_cast<std::uint16_t>(speed);
  }
  const std::filesystem::path folder(args[0]);
  const std::filesystem::path target(args[1]);
  const auto frames = readFrameFolder(folder);
  const auto bytes = encodeFli(frames, options);
  writeWholeFile(target, bytes);
  out << "wrote " << target.string() << ": " << frames.size() << " frames and the ring frame, "
      << bytes.size() << " bytes\n";
  return kExitOk;
}

int runDecode(std::span<const std::string_view> args, std::ostream& err) {
  if (args.size() != 2 && args.size() != 4) return usageError(err, "decode takes FILE OUT_DIR");
  unsigned long frames = 0;
  if (args.size() == 4 && (args[2] != "--frames" || !parseNumber(args[3], 0xFFFF, frames))) {
    return usageError(err, "decode takes only --frames N after its files");
  }
  const std::filesystem::path outDir(args[1]);
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  const DecodeResult result =
      decodeWithPlayer(std::filesystem::path(args[0]), static_cast<int>(frames),
                       [&outDir](int number, const IndexedFrame& frame) {
                         char name[16];
                         std::snprintf(name, sizeof name, "%04d.png", number);
                         writeIndexedPng(outDir / name, frame);
                       });
  if (!result.complete) {
    err << "wtpfli: " << args[0] << ": " << result.reason << " (" << result.framesDecoded
        << " frames decoded before)\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

std::string describeFli(const FliInfo& info) {
  std::ostringstream text;
  text << "  bytes in file:  " << info.bytesInFile << "\n";
  if (info.bytesInFile >= 6) {
    text << "  magic:          " << hex4(info.magic) << "\n";
  }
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
    throw std::runtime_error(folder.string() + ": not a folder");
  }
  std::map<unsigned long, std::filesystem::path> numbered;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    unsigned long number = 0;
    if (name.size() == 8 && (name.ends_with(".png") || name.ends_with(".PNG")) &&
        parseNumber(std::string_view(name).substr(0, 4), 9999, number)) {
      numbered[number] = entry.path();
    }
  }
  if (numbered.empty() || numbered.begin()->first != 1) {
    throw std::runtime_error(folder.string() + ": no 0001.png to start with");
  }
  std::vector<IndexedFrame> frames;
  for (const auto& [number, path] : numbered) {
    if (number != frames.size() + 1) {
      throw std::runtime_error(folder.string() + ": frame " + std::to_string(frames.size() + 1) +
                               " is missing before " + path.filename().string());
    }
    frames.push_back(readIndexedPng(path));
  }
  return frames;
}

int runWtpfli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usageError(err, "no command");
  const std::string_view command = args[0];
  const auto rest = args.subspan(1);
  if (command == "--help" || command == "-h" || command == "help") {
    out << kSynopsis << "\n" << kDetails;
    return kExitOk;
  }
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
  return usageError(err, "unknown command " + std::string(command));
}

}  // namespace wtp1::fli

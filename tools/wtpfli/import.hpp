#pragma once
// wtpfli import: a video file into an FLI animation the game plays as a puzzle.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fli/fli_writer.hpp"
#include "wtpfli/import_geometry.hpp"
#include "wtpfli/import_remap.hpp"

namespace wtp1::fli {

// Without --length a clip is taken up to this long.
inline constexpr double kDefaultMaxSeconds = 60;
// The format counts frames in 16 bits.
inline constexpr double kLongestSeconds = 65'535 / 18.2065;

struct ImportOptions {
  std::filesystem::path input;
  std::filesystem::path output;
  Fit fit = Fit::crop;
  double start = 0;
  std::optional<double> length;
  bool force = false;
  bool quiet = false;
  RemapSettings remap;
};

// The options after `import`, or the problem with them.
std::variant<ImportOptions, std::string> parseImportOptions(std::span<const std::string_view> args);

// done, total (0 while not known)
using ImportProgress = std::function<void(int, int)>;

// What an import made, and what of the clip it could not keep, a line each for the user.
struct ImportReport {
  int scenes = 0;
  std::vector<std::string> notKept;
};

// The clip as the file's frames, one a timer tick, into `out`, scene by scene. Throws
// std::runtime_error with one line for an unreadable file, no video stream, no frames in the
// chosen span or no room for the scene's pictures.
ImportReport importClip(const ImportOptions& options, FliStream& out,
                        const ImportProgress& progress = {});

// The whole command: the file written atomically; the exit status.
int runImport(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace wtp1::fli

#pragma once
// DOS paths and the host folders they reach. Every folder is opened by descriptor from its
// drive's root, one name at a time and never through a link by name, so what was checked is what
// is used: a link swapped in meanwhile cannot lead out of the drive.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_fd.hpp"

namespace wtp1::platform {

// A DOS path taken apart. parts always holds at least the last part, which is empty for "C:"
// and "C:\"; empty parts between separators count as ".".
struct ParsedPath {
  std::size_t drive = 0;
  bool absolute = false;
  std::vector<std::string_view> parts;

  std::string_view leaf() const { return parts.back(); }
  bool leafIsFolder() const { return leaf().empty() || leaf() == "." || leaf() == ".."; }
};

// Takes apart what follows the drive letter.
ParsedPath splitDosPath(std::size_t drive, std::string_view rest);

// A folder on a drive, by host names and by DOS names from the drive's root.
struct Location {
  std::size_t drive = 0;
  std::vector<std::string> host;
  std::vector<std::string> dos;
};

std::string dosPathString(const Location& at);

// A folder reached by descriptor in this walk.
struct FolderRef {
  SharedFd fd;
  struct stat st {};
  std::string physical;  // below the drive's root, without links: "ANIM/SUB"
};

// An object reached through links that stayed below the drive's root.
struct Reached {
  UniqueFd fd;
  std::string physical;
};

// The host folder of one drive, held open from the start: the layer keeps no other descriptor
// between calls, so the number of open host files is the game's own.
class DriveRoot {
 public:
  // Throws std::invalid_argument when the folder is not there or not a folder.
  DriveRoot(char letter, const std::filesystem::path& folder);

  const std::filesystem::path& path() const { return canonical_; }

  // The root folder; raises 71 (72 for a host I/O error) when it is gone or no folder.
  FolderRef root(std::string_view subject);
  // The folder `name` in `parent`, which must be a folder and not a link; the host errno if not.
  std::optional<FolderRef> child(const FolderRef& parent, const std::string& name,
                                 int& error) const;
  // Follows `path` from the folder `from` with every link on the way resolved
  // below the root, and opens what it names with openFlags (O_NOFOLLOW is added). A link out of
  // the drive, an absolute path that does not name the drive's folder, or ".." above the root
  // give EXDEV.
  std::optional<Reached> beneath(const FolderRef& from, std::string_view path, int openFlags,
                                 int& error) const;

 private:
  std::optional<std::vector<std::string>> insideParts(std::string_view absolute) const;
  std::optional<UniqueFd> openPhysical(const std::vector<std::string>& names, int& error) const;

  std::filesystem::path canonical_;
  std::filesystem::path configured_;  // as given, made absolute: links may name it so
  SharedFd fd_;
  FileId id_;
};

}  // namespace wtp1::platform

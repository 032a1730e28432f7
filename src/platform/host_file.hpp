#pragma once
// A host file that the user named, read whole: a regular file only, so that a folder, a device
// or a pipe is refused before anything is read, and never more than a limit.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace wtp1::platform {

class HostFileError : public std::runtime_error {
 public:
  enum class Reason { cannotOpen, notRegular, tooLarge, cannotRead };
  // what(): the host's reason for cannotOpen and cannotRead, the kind of file for notRegular
  // ("a folder", "a pipe", "a device", ...), empty for tooLarge.
  HostFileError(Reason why, const std::string& detail) : std::runtime_error(detail), reason(why) {}
  Reason reason;
};

// What the file holds as it is opened, at most maxBytes; bytes appended meanwhile are not
// waited for. Throws HostFileError.
std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& file,
                                          std::uint64_t maxBytes);

}  // namespace wtp1::platform

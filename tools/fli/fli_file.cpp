/*
 * Reads through platform::readRegularFile and turns its HostFileError into a std::runtime_error
 * that starts with the file's path.
 */
#include "fli/fli_file.hpp"

#include <stdexcept>
#include <string>

#include "platform/echoed_text.hpp"
#include "platform/host_file.hpp"

namespace wtp1::fli {
namespace {

// Returns the error instead of throwing it, so the throw stays visible at each call.
std::runtime_error fileError(const std::filesystem::path& file, const std::string& problem) {
  return std::runtime_error(platform::echoedPath(file.string()) + ": " + problem);
}

}  // namespace

std::vector<std::uint8_t> readFliFile(const std::filesystem::path& file, std::uint64_t maxBytes) {
  using Reason = platform::HostFileError::Reason;
  try {
    return platform::readRegularFile(file, maxBytes);
  } catch (const platform::HostFileError& e) {
    switch (e.reason) {
      case Reason::cannotOpen:
        throw fileError(file, std::string("cannot open (") + e.what() + ")");
      case Reason::notRegular:
        throw fileError(file, std::string(e.what()) + ", not an FLI file");
      case Reason::tooLarge:
        throw fileError(file,
                        "larger than an FLI file can be (" + std::to_string(maxBytes) + " bytes)");
      // Leaves the switch for the throw below, which also catches a reason without a case, so the
      // handler cannot end without throwing.
      case Reason::cannotRead:
        break;
    }
    throw fileError(file, std::string("cannot read (") + e.what() + ")");
  }
}

}  // namespace wtp1::fli

#pragma once
// The wtpfli commands, callable from tests with their own output streams.
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fli/fli_examine.hpp"
#include "fli/fli_writer.hpp"

namespace wtp1::fli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // refused or failed; the reason went to the error stream
inline constexpr int kExitBadUsage = 2;  // the usage went to the error stream

// args are the words after the program name.
int runWtpfli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

// The human-readable report of `wtpfli info`.
std::string describeFli(const FliInfo& info);

// 0001.png, 0002.png, ... from a folder, numbered without gaps; throws std::runtime_error.
std::vector<IndexedFrame> readFrameFolder(const std::filesystem::path& folder);

}  // namespace wtp1::fli

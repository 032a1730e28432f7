#pragma once
// Reading an FLI file whole: a regular file only, so a device, a pipe or a folder is refused
// before anything is read, and never more than the format's 32-bit size can count.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace wtp1::fli {

inline constexpr std::uint64_t kMaxFliFileBytes = 0xFFFF'FFFFu;

// Throws std::runtime_error naming the file: missing, no regular file, larger than an FLI can
// be, or unreadable. Only the bytes the file holds when it is opened are read.
std::vector<std::uint8_t> readFliFile(const std::filesystem::path& file,
                                      std::uint64_t maxBytes = kMaxFliFileBytes);

}  // namespace wtp1::fli

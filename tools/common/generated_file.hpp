#pragma once
// The generators' way of writing a file: whole or not at all, so a build that fails half way never
// leaves half a file that a later build would take as up to date.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/replacing_file.hpp"

namespace wtp1::tools {

inline void writeGeneratedFile(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes) {
  platform::ReplacingFile file(target);
  if (!file.write(bytes) || file.commit() != platform::ReplacingFile::Commit::done) {
    throw std::runtime_error(target.string() + ": cannot write (" + std::strerror(file.error()) +
                             ")");
  }
}

}  // namespace wtp1::tools

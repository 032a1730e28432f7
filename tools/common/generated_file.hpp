#pragma once
// The generators' way of writing a file: beside the target, then renamed over it, so a build that
// fails half way never leaves half a file that a later build would take as up to date.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>

namespace wtp1::tools {

inline void writeGeneratedFile(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes) {
  const std::filesystem::path partial = std::filesystem::path(target) += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error(partial.string() + ": cannot write");
  }
  std::filesystem::rename(partial, target);
}

}  // namespace wtp1::tools

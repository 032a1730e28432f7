#pragma once
// An output file that appears whole or not at all: written beside its target under a
// temporary name, then put in its place; an existing target stays unless replacing was asked.
// The temporary file goes when the program is interrupted (installInterruptCleanup), and one
// left by a run that was killed outright goes at the next run for the same target.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/replacing_file.hpp"

namespace wtp1::fli {

class PendingFile {
 public:
  // Throws std::runtime_error naming the target: it exists (and `replace` is false), it is a
  // folder, or its folder cannot be written.
  PendingFile(const std::filesystem::path& target, bool replace);
  ~PendingFile();  // removes the temporary file unless it was committed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // The temporary file, for writers that open a path themselves.
  const std::filesystem::path& path() const { return file_->temporaryPath(); }
  void write(std::span<const std::uint8_t> bytes);
  // Over bytes written already, from `offset` on; later writes still go to the end.
  void writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Puts the temporary file in the target's place.
  void commit();

 private:
  std::string reason() const;

  std::filesystem::path target_;
  bool replace_;
  std::optional<platform::ReplacingFile> file_;
  int interruptSlot_ = -1;
};

}  // namespace wtp1::fli

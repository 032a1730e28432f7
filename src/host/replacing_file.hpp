#pragma once
// A file that takes the place of whatever has its name only once it is written whole. Until then
// it is a hidden file of its own beside the target, made afresh, so a link in the target's place
// is replaced, never written through, and a failed write leaves nothing behind.
#include <cstdio>
#include <filesystem>

namespace wtp1::host {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::filesystem::path target);
  ~ReplacingFile();  // removes the temporary file unless it was put in place
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Null when no file could be made in the target's folder.
  std::FILE* stream() const { return stream_; }
  // Renames the file over the target; false when writing or renaming failed.
  [[nodiscard]] bool commit();

 private:
  void open();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::FILE* stream_ = nullptr;
};

}  // namespace wtp1::host

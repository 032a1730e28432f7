#pragma once
// A file that takes the place of whatever has its target's name only once it is written whole and
// on the disk. Until then it is a hidden file of its own beside the target, made afresh, so a link
// in the target's place is replaced, never written through, and a write that fails or is left
// unfinished leaves the name as it was and nothing behind.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace wtp1::platform {

class ReplacingFile {
 public:
  enum class Commit : std::uint8_t { done, notWritten, notPlaced };

  // The temporary file is `temporaryPrefix(target)` and six letters or digits; it is locked
  // while it is written, so that a cleaner of files left by a killed run can tell.
  explicit ReplacingFile(std::filesystem::path target);
  ~ReplacingFile();  // removes the temporary file unless it was put in place
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  static std::string temporaryPrefix(const std::filesystem::path& target);
  static constexpr std::size_t kTemporaryLetters = 6;

  // False when no file could be made in the target's folder (error() says why).
  bool isOpen() const { return fd_ >= 0; }
  const std::filesystem::path& temporaryPath() const { return temporary_; }
  // The errno of the last step that failed.
  int error() const { return error_; }

  // False when the bytes could not be written; commit() then refuses.
  bool write(std::span<const std::uint8_t> bytes);
  bool write(std::string_view text);
  // Over bytes written already, from `offset` on; later writes still go to the end.
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);

  // Writes the file through to the disk and puts it in the target's place. With
  // `replace` false an existing target stays (notPlaced, error() EEXIST), also one that appeared
  // while the file was written.
  [[nodiscard]] Commit commit(bool replace = true);

 private:
  void create();
  bool fail();
  bool place(bool replace);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  int error_ = 0;
  bool writeFailed_ = false;
  bool placed_ = false;
};

}  // namespace wtp1::platform

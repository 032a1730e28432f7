/*
 * Writes to a new file under a random hidden name, and renames it over the target on commit. The
 * constructor opens the file, the caller writes through stream(), and without a successful commit
 * the destructor deletes it.
 */
#include "host/replacing_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <utility>

namespace wtp1::host {
namespace {

namespace fs = std::filesystem;

constexpr int kNameTries = 16;

// Hidden, so it is never taken for a finished file of the folder.
fs::path temporaryName(const fs::path& target, std::random_device& random) {
  constexpr const char* kDigits = "0123456789abcdef";
  std::string suffix(8, '0');
  for (char& digit : suffix) digit = kDigits[random() % 16];
  // Kept in the target's own folder because rename cannot move a file across file systems.
  return target.parent_path() / ("." + target.filename().string() + "." + suffix);
}

// A name that is taken, by a file or a link, fails instead of being opened.
int createExclusive(const fs::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace

ReplacingFile::ReplacingFile(fs::path target) : target_(std::move(target)) {
  open();
}

ReplacingFile::~ReplacingFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacingFile::open() {
  std::random_device random;
  for (int tries = 0; tries < kNameTries; ++tries) {
    const fs::path name = temporaryName(target_, random);
    const int fd = createExclusive(name);
    // Only a taken name is worth another try; any other error leaves the stream null.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return;
    // Recorded before fdopen, so the destructor removes the file even if no stream can be made.
    temporary_ = name;
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) ::close(fd);
    return;
  }
}

bool ReplacingFile::commit() {
  if (stream_ == nullptr) return false;
  const bool written = std::ferror(stream_) == 0 && std::fflush(stream_) == 0;
  // Closed even after a failed write, and checked, as an error may show only now.
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!written || !closed) return false;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  // An empty name tells the destructor there is nothing left to delete.
  temporary_.clear();
  return true;
}

}  // namespace wtp1::host

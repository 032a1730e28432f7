/*
 * Writes a file under a random temporary name and gives it the target's name only on commit. The
 * constructor opens the temporary file, the write calls fill it and remember a failure, and commit
 * flushes, closes, then renames or links. The destructor removes what was not placed. The
 * descriptor doubles as the state: it is -1 after a failed opening and after a commit reaches the
 * close, and writes then return false.
 */
#include "platform/replacing_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace wtp1::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kNameTries = 16;

std::string randomLetters(std::size_t count, std::random_device& random) {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string letters(count, '0');
  for (char& letter : letters) letter = kLetters[random() % kLetters.size()];
  return letters;
}

// A name that is taken, by a file or a link, fails instead of being opened.
int createExclusive(const fs::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace

ReplacingFile::ReplacingFile(fs::path target) : target_(std::move(target)) {
  create();
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!placed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

// Hidden, so it is never taken for a finished file of the folder.
std::string ReplacingFile::temporaryPrefix(const fs::path& target) {
  return "." + target.filename().string() + ".";
}

void ReplacingFile::create() {
  // The target's own folder, because neither rename nor link can cross file systems.
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  const std::string prefix = temporaryPrefix(target_);
  std::random_device random;
  for (int tries = 0; tries < kNameTries; ++tries) {
    const fs::path name = folder / (prefix + randomLetters(kTemporaryLetters, random));
    const int fd = createExclusive(name);
    // Only a taken name is worth another try, at most kNameTries times; other errors end the
    // search.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    fd_ = fd;
    temporary_ = name;
    ::flock(fd_, LOCK_EX | LOCK_NB);
    return;
  }
  error_ = errno;
}

bool ReplacingFile::fail() {
  error_ = errno;
  writeFailed_ = true;
  return false;
}

bool ReplacingFile::write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of nothing sets no errno, so fail() would otherwise record a stale one.
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return fail();
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplacingFile::write(std::string_view text) {
  return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool ReplacingFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pwrite leaves the file position alone. If 3 of 10 bytes at offset 100 get written, the next
    // round puts the other 7 at 103.
    const ssize_t n =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return fail();
    done += static_cast<std::size_t>(n);
  }
  return true;
}

ReplacingFile::Commit ReplacingFile::commit(bool replace) {
  // One failed write bars the commit, even if later writes went through.
  if (fd_ < 0 || writeFailed_) return Commit::notWritten;
  const bool synced = ::fsync(fd_) == 0;
  if (!synced) error_ = errno;
  // fd_ becomes -1 before the result is known, so the destructor cannot close the number again. A
  // close error is kept only if fsync succeeded, so the first cause stays.
  const bool closed = ::close(std::exchange(fd_, -1)) == 0;
  if (!closed && synced) error_ = errno;
  if (!synced || !closed) return Commit::notWritten;
  return place(replace) ? Commit::done : Commit::notPlaced;
}

bool ReplacingFile::place(bool replace) {
  if (replace) {
    placed_ = ::rename(temporary_.c_str(), target_.c_str()) == 0;
  } else {
    // A link fails when the target exists, also one that appeared meanwhile.
    placed_ = ::link(temporary_.c_str(), target_.c_str()) == 0;
    // After the link the file has two names; this drops the temporary one.
    if (placed_) ::unlink(temporary_.c_str());
  }
  if (!placed_) error_ = errno;
  return placed_;
}

}  // namespace wtp1::platform

#include "wtpfli/pending_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/echoed_text.hpp"
#include "wtpfli/interrupt_cleanup.hpp"

namespace wtp1::fli {

using platform::echoedPath;
namespace {

namespace fs = std::filesystem;

std::runtime_error targetError(const fs::path& target, const std::string& problem) {
  return std::runtime_error(echoedPath(target.string()) + ": " + problem);
}

mode_t usualMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

constexpr std::size_t kUniqueLetters = 6;  // what mkstemp puts for XXXXXX

bool isTemporaryOf(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kUniqueLetters || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// A temporary file of a run that was killed outright (SIGKILL, a power cut) is taken away by the
// next run for the same target. A run still writing holds a lock on its file; links and
// anything but a plain file are left alone.
void clearStaleTemporaries(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!isTemporaryOf(name, prefix)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(it->path().c_str(), &named) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev) {
      ::unlink(it->path().c_str());
    }
    ::close(fd);
  }
}

}  // namespace

PendingFile::PendingFile(const fs::path& target, bool replace)
    : target_(target), replace_(replace) {
  std::error_code ec;
  if (fs::is_directory(target, ec)) throw targetError(target, "a folder");
  if (!replace && fs::exists(fs::symlink_status(target, ec))) {
    throw targetError(target, "exists already (--force replaces it)");
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string prefix = "." + target.filename().string() + ".";
  clearStaleTemporaries(folder, prefix);
  std::string name = (folder / (prefix + "XXXXXX")).string();
  {
    const InterruptsHeld held;
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) interruptSlot_ = removeOnInterrupt(name);
  }
  if (fd_ < 0)
    throw targetError(target, std::string("cannot write there (") + std::strerror(errno) + ")");
  temporary_ = name;
  ::flock(fd_, LOCK_EX | LOCK_NB);  // the mark of a run still writing it
  ::fchmod(fd_, usualMode());
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temporary_.c_str());
  forgetOnInterrupt(interruptSlot_);
}

void PendingFile::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw targetError(target_, std::string("cannot write (") + std::strerror(errno) + ")");
    done += static_cast<std::size_t>(n);
  }
}

void PendingFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw targetError(target_, std::string("cannot write (") + std::strerror(errno) + ")");
    done += static_cast<std::size_t>(n);
  }
}

void PendingFile::commit() {
  if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
    fd_ = -1;
    throw targetError(target_, std::string("cannot write (") + std::strerror(errno) + ")");
  }
  fd_ = -1;
  if (replace_) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      throw targetError(target_,
                        std::string("cannot put it in place (") + std::strerror(errno) + ")");
    }
  } else {
    // A link fails when the target appeared meanwhile, so nothing is replaced.
    if (::link(temporary_.c_str(), target_.c_str()) != 0) {
      throw targetError(target_, errno == EEXIST ? "exists already (--force replaces it)"
                                                 : std::string("cannot put it in place (") +
                                                       std::strerror(errno) + ")");
    }
    ::unlink(temporary_.c_str());
  }
  committed_ = true;
}

}  // namespace wtp1::fli

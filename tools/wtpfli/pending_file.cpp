/*
 * Writes output to a hidden temporary file in the target's own folder and gives it the target's
 * name only in commit(). The constructor opens the file, write and writeAt fill it through one
 * descriptor, and the destructor removes it unless committed_ was set. Leaving by an exception
 * before that point therefore leaves an existing target as it was.
 */
#include "wtpfli/pending_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace wtp1::fli {
namespace {

namespace fs = std::filesystem;

std::runtime_error targetError(const fs::path& target, const std::string& problem) {
  return std::runtime_error(target.string() + ": " + problem);
}

// mkstemp creates files that only the owner can read, so the constructor applies this mode
// instead. umask can only be read by setting it, hence the second call that puts it back. A mask
// of 022 gives 0644.
mode_t usualMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

PendingFile::PendingFile(const fs::path& target, bool replace)
    : target_(target), replace_(replace) {
  std::error_code ec;
  if (fs::is_directory(target, ec)) throw targetError(target, "a folder");
  // symlink_status looks at the link itself, so a link that points nowhere still counts as
  // existing.
  if (!replace && fs::exists(fs::symlink_status(target, ec))) {
    throw targetError(target, "exists already (--force replaces it)");
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // It must lie in the target's folder, because neither rename nor link can cross file systems.
  // For a target intro.fli the pattern is .intro.fli.XXXXXX, whose last six characters mkstemp
  // fills in.
  std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0)
    throw targetError(target, std::string("cannot write there (") + std::strerror(errno) + ")");
  temporary_ = name;
  ::fchmod(fd_, usualMode());
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temporary_.c_str());
}

void PendingFile::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    // A signal that arrived before anything was written is no failure; a short write just goes
    // round again from done.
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
  // The data is forced to disk before the name changes, so the target's name never refers to
  // contents not yet flushed.
  if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
    fd_ = -1;
    throw targetError(target_, std::string("cannot write (") + std::strerror(errno) + ")");
  }
  fd_ = -1;
  if (replace_) {
    // rename swaps the name in one step and replaces a link at the target rather than the file it
    // points to.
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
  // Set last, so that a throw above still has the destructor remove the temporary file.
  committed_ = true;
}

}  // namespace wtp1::fli

/*
 * Writes an output through a temporary file beside its target and reports failures as exceptions
 * that name the target. The constructor turns away unsuitable targets, clears leftovers of dead
 * runs, then creates and registers its own temporary file with the signals held. Writes go to that
 * file until commit has it put in place.
 */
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

constexpr std::size_t kUniqueLetters = platform::ReplacingFile::kTemporaryLetters;

// Length, prefix and the letters or digits after it must all match, so that a file which merely
// starts alike is not deleted.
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
  // An unreadable folder ends the scan without an exception, and the constructor goes on to create
  // its file.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!isTemporaryOf(name, prefix)) continue;
    // O_NONBLOCK keeps a FIFO of a matching name from blocking the open; O_NOFOLLOW makes a
    // symbolic link fail.
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // The name is looked up again once the lock is held, because it may have come to mean another
    // file since the open. It is unlinked only if it still leads to the same inode on the same
    // device.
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
  // symlink_status does not follow links, so a dangling link counts as existing too.
  if (!replace && fs::exists(fs::symlink_status(target, ec))) {
    throw targetError(target, "exists already (--force replaces it)");
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  clearStaleTemporaries(folder, platform::ReplacingFile::temporaryPrefix(target));
  {
    const InterruptsHeld held;
    file_.emplace(target);
    // A constructor that throws runs no destructor of its class, so a slot is taken only for a
    // file that did open.
    if (file_->isOpen()) interruptSlot_ = removeOnInterrupt(file_->temporaryPath());
  }
  if (!file_->isOpen()) throw targetError(target, "cannot write there (" + reason() + ")");
}

// In the other order, a signal between the two steps would leave the temporary file behind.
PendingFile::~PendingFile() {
  file_.reset();  // the temporary file goes before its name is forgotten
  forgetOnInterrupt(interruptSlot_);
}

std::string PendingFile::reason() const {
  return std::strerror(file_->error());
}

void PendingFile::write(std::span<const std::uint8_t> bytes) {
  if (!file_->write(bytes)) throw targetError(target_, "cannot write (" + reason() + ")");
}

void PendingFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!file_->writeAt(offset, bytes)) throw targetError(target_, "cannot write (" + reason() + ")");
}

void PendingFile::commit() {
  switch (file_->commit(replace_)) {
    case platform::ReplacingFile::Commit::done:
      return;
    case platform::ReplacingFile::Commit::notWritten:
      throw targetError(target_, "cannot write (" + reason() + ")");
    case platform::ReplacingFile::Commit::notPlaced:
      // A target that appeared after the constructor's check shows up here as EEXIST and gets the
      // same message as there.
      if (!replace_ && file_->error() == EEXIST) {
        throw targetError(target_, "exists already (--force replaces it)");
      }
      throw targetError(target_, "cannot put it in place (" + reason() + ")");
  }
}

}  // namespace wtp1::fli

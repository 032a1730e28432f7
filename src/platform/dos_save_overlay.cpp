/*
 * Lays the files of a save folder over the game folder's listing, and copies game files into the
 * save folder so that they can be written there. The constructor decides whether the overlay is
 * enabled; the other methods here do not test that themselves. Reading treats a missing save
 * folder as empty, and only folder(), which copyIn calls, creates it.
 */
#include "platform/dos_save_overlay.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/dos_error.hpp"

namespace wtp1::platform {

namespace fs = std::filesystem;

namespace {

std::optional<FileId> fileIdOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return idOf(st);
}

// On false, errno holds the reason for copyIn to raise.
bool copyBytes(int from, int to) {
  std::array<char, 65536> buffer{};
  while (true) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    // A write may take only part of the buffer: if 4096 of 65536 bytes go out, the next write
    // starts at 4096 with 61440 left.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write of 0 bytes sets no errno, so one is supplied.
        if (w == 0) errno = ENOSPC;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

SaveOverlay::SaveOverlay(fs::path saveFolder, const fs::path& gameFolder)
    : path_(std::move(saveFolder)) {
  if (!gameFolder.empty()) gameFolder_ = fileIdOf(gameFolder);
  // Compares identities, not path texts, so a link to the game folder or another spelling of it
  // disables the overlay too. A save folder that does not exist yet has no identity, which differs
  // from the game folder's, and so leaves it enabled.
  enabled_ = gameFolder_ && !path_.empty() && fileIdOf(path_) != gameFolder_;
}

std::optional<FolderStamp> SaveOverlay::stamp() const {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return std::nullopt;
  return stampOf(st);
}

// The save folder's path is the user's choice and trusted as the drives' folders are; what lies
// in it is opened by descriptor.
SharedFd SaveOverlay::opened() const {
  UniqueFd fd(::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return nullptr;
  return std::make_shared<const UniqueFd>(std::move(fd));
}

void SaveOverlay::layOver(std::vector<Entry>& entries) const {
  const SharedFd fd = opened();
  if (!fd) return;
  int error = 0;
  std::vector<Entry> saved = readFolder(fd->get(), true, {}, error);
  for (Entry& s : saved) {
    s.inSaveFolder = true;
    // Host names must match exactly, letter case included. A match is replaced in place and other
    // files go to the end, so the list must be sorted and named afterwards.
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&s](const Entry& e) { return e.hostName == s.hostName; });
    if (same != entries.end()) {
      *same = std::move(s);
    } else {
      entries.push_back(std::move(s));
    }
  }
}

SharedFd SaveOverlay::folder() const {
  if (SharedFd fd = opened()) return fd;
  std::error_code ec;
  fs::create_directories(path_, ec);
  if (!ec) {
    // A new save folder must outlast a power cut as the files saved in it do.
    const UniqueFd parent(::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent) ::fsync(parent.get());
  }
  SharedFd fd = ec ? nullptr : opened();
  if (!fd) raise(DosErrorCode::PermissionDenied, "cannot create the save folder " + path_.string());
  return fd;
}

UniqueFd SaveOverlay::copyIn(int source, const std::string& hostName,
                             std::string_view subject) const {
  // Read before the folder is created, so a failure here leaves nothing behind. The mode serves at
  // the end: 0444 gives a copy with 0644.
  const std::optional<struct stat> st = statOf(source);
  if (!st) raiseErrno(errno, subject);
  const SharedFd dir = folder();
  // O_EXCL makes an existing file of this name an error, so an earlier save is never overwritten.
  UniqueFd copy(::openat(dir->get(), hostName.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
  if (!copy) raiseErrno(errno, subject);
  if (!copyBytes(source, copy.get())) {
    // Kept aside because unlinkat may change errno.
    const int error = errno;
    ::unlinkat(dir->get(), hostName.c_str(), 0);
    raiseErrno(error, subject);
  }
  // The game's copy keeps the game file's bits, and its owner may always write it.
  ::fchmod(copy.get(), (st->st_mode & 0777) | S_IRUSR | S_IWUSR);
  ::lseek(copy.get(), 0, SEEK_SET);
  return copy;
}

}  // namespace wtp1::platform

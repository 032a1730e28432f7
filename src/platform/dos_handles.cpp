/*
 * Keeps open host files in a fixed array of slots and serves reads, writes and seeks on them by
 * DOS handle. A caller asks for a free handle, opens the host file, then stores its descriptor,
 * which the table owns until close empties the slot. Each later call goes through slotOf, which
 * turns the handle into its slot or raises 52. The file position lives in the host descriptor, so
 * reads, writes and seeks on one handle share it.
 */
#include "platform/dos_handles.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>

#include "platform/dos_error.hpp"

namespace wtp1::platform {

void HandleTable::requireFreeHandle(std::string_view subject) const {
  if (std::none_of(files_.begin(), files_.end(),
                   [](const std::optional<OpenFile>& f) { return !f.has_value(); })) {
    raise(DosErrorCode::TooManyFiles, subject);
  }
}

// The descriptor comes in by value, so each raise below also closes the host file.
int HandleTable::store(UniqueFd fd, OpenMode mode, std::string_view subject) {
  const std::optional<struct stat> st = statOf(fd.get());
  if (!st || !S_ISREG(st->st_mode)) raise(DosErrorCode::PathFileAccessError, subject);
  // Opened without blocking, so that a pipe slipped in could not hang the open; files block.
  if (const int flags = ::fcntl(fd.get(), F_GETFL); flags >= 0) {
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  }
  // The lowest free slot wins: after handle 5 is closed, the next file stored gets 5 again.
  const auto slot = std::find_if(files_.begin(), files_.end(),
                                 [](const std::optional<OpenFile>& f) { return !f.has_value(); });
  if (slot == files_.end()) raise(DosErrorCode::TooManyFiles, subject);
  *slot = OpenFile{std::move(fd), mode};
  return kFirstHandle + static_cast<int>(slot - files_.begin());
}

std::optional<HandleTable::OpenFile>& HandleTable::slotOf(int handle) {
  const bool inRange =
      handle >= kFirstHandle && handle < kFirstHandle + static_cast<int>(kMaxOpenFiles);
  // The range test must come first, as it keeps a bad handle from indexing outside the array.
  // Handle 5 is slot 0, handle 19 slot 14.
  if (!inRange || !files_[static_cast<std::size_t>(handle - kFirstHandle)]) {
    raise(DosErrorCode::BadFileNumber, "handle " + std::to_string(handle));
  }
  return files_[static_cast<std::size_t>(handle - kFirstHandle)];
}

std::size_t HandleTable::read(int handle, std::span<std::uint8_t> out) {
  OpenFile& f = *slotOf(handle);
  if (f.mode == OpenMode::Write) {
    raise(DosErrorCode::PathFileAccessError, "read from a write handle");
  }
  std::size_t done = 0;
  // The host may deliver less than asked before the end of the file, so a short read is repeated
  // until the buffer is full or a read gives 0.
  while (done < out.size()) {
    const ssize_t n = ::read(f.fd.get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseErrno(errno, "read");
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t HandleTable::write(int handle, std::span<const std::uint8_t> data) {
  OpenFile& f = *slotOf(handle);
  if (f.mode == OpenMode::Read) raise(DosErrorCode::PathFileAccessError, "write to a read handle");
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(f.fd.get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no bytes without an error counts as a full disk (61), which also keeps
    // the loop from spinning. Bytes written before a failure stay in the file.
    if (n <= 0) raiseErrno(n < 0 ? errno : ENOSPC, "write");
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::uint32_t HandleTable::seek(int handle, std::int32_t offset, SeekOrigin origin) {
  const int fd = slotOf(handle)->fd.get();
  off_t base = 0;
  // Neither origin moves the file position while the base is found, so a seek refused below leaves
  // it where it was.
  if (origin == SeekOrigin::Current) base = ::lseek(fd, 0, SEEK_CUR);
  if (origin == SeekOrigin::End) {
    const std::optional<struct stat> st = statOf(fd);
    base = st ? st->st_size : -1;
  }
  if (base < 0) raiseErrno(errno, "seek");
  const off_t target = base + offset;
  // DOS positions are unsigned 32-bit. In a file of 100 bytes, offset -10 from the end gives 90,
  // while -101 gives -1 and raises 64.
  if (target < 0 || target > std::numeric_limits<std::uint32_t>::max()) {
    raiseErrno(EINVAL, "seek to " + std::to_string(target));
  }
  if (::lseek(fd, target, SEEK_SET) < 0) raiseErrno(errno, "seek");
  return static_cast<std::uint32_t>(target);
}

void HandleTable::close(int handle) {
  slotOf(handle).reset();
}

}  // namespace wtp1::platform

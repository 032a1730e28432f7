/*
 * Opens a path and runs its checks on the open descriptor, so the file judged is the file read.
 * Type and size are tested before the buffer is allocated, and failures of these steps leave as
 * HostFileError.
 */
#include "platform/host_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wtp1::platform {

namespace {

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

[[noreturn]] void fail(HostFileError::Reason why, const std::string& detail) {
  throw HostFileError(why, detail);
}

}  // namespace

std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& file,
                                          std::uint64_t maxBytes) {
  using Reason = HostFileError::Reason;
  // Without O_NONBLOCK opening a pipe would wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail(Reason::cannotOpen, std::strerror(errno));
  // Made only after the open succeeded, so close never gets a negative descriptor; it also runs
  // when a later step throws.
  const FdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail(Reason::cannotRead, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) fail(Reason::notRegular, kindOf(info.st_mode));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) fail(Reason::tooLarge, "");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  // A read may return less than asked, so the loop asks for the rest and repeats a call that a
  // signal interrupted.
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(Reason::cannotRead, std::strerror(errno));
    // The file shrank after fstat; the resize below then drops the unfilled zeros.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace wtp1::platform

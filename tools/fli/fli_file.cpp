#include "fli/fli_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace wtp1::fli {
namespace {

std::runtime_error fileError(const std::filesystem::path& file, const std::string& problem) {
  return std::runtime_error(file.string() + ": " + problem);
}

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

}  // namespace

std::vector<std::uint8_t> readFliFile(const std::filesystem::path& file, std::uint64_t maxBytes) {
  // Without O_NONBLOCK opening a pipe would wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw fileError(file, std::string("cannot open (") + std::strerror(errno) + ")");
  const FdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw fileError(file, std::string("cannot read (") + std::strerror(errno) + ")");
  }
  if (!S_ISREG(info.st_mode)) throw fileError(file, kindOf(info.st_mode) + ", not an FLI file");
  const std::string tooLarge =
      "larger than an FLI file can be (" + std::to_string(maxBytes) + " bytes)";
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) throw fileError(file, tooLarge);
  // What the file holds as it is opened; bytes appended meanwhile are not waited for.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw fileError(file, std::string("cannot read (") + std::strerror(errno) + ")");
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace wtp1::fli

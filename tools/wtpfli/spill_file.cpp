/*
 * Stores equal-sized records back to back in a temporary file, so a record's place is its index
 * times the record size. append and read give explicit offsets and share no file position, which
 * lets reads and appends mix freely. clear() empties the file for reuse, and records_ alone
 * decides which records exist.
 */
#include "wtpfli/spill_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace wtp1::fli {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it has to be called before anything else can overwrite the failed call's value.
std::runtime_error spillError(const std::string& what) {
  return std::runtime_error("the scene's pictures: " + what + " (" + std::strerror(errno) + ")");
}

// Returns a descriptor or a negative value with errno set. Only errors that suggest missing
// O_TMPFILE support lead to the named file; others, such as no permission, go back at once so the
// constructor can try the next folder.
int unnamedFileIn(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = (folder / ".wtpfli-spill.XXXXXX").string();
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  // The open descriptor keeps the data alive after the name is gone; the space is freed when it
  // closes.
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

SpillFile::SpillFile(std::size_t recordBytes, const std::vector<fs::path>& folders)
    : recordBytes_(recordBytes) {
  for (const fs::path& folder : folders) {
    fd_ = unnamedFileIn(folder);
    if (fd_ >= 0) return;
  }
  // errno still holds the reason from the last folder tried.
  throw spillError("no temporary file");
}

SpillFile::~SpillFile() {
  if (fd_ >= 0) ::close(fd_);
}

void SpillFile::append(std::span<const std::uint8_t> record) {
  if (record.size() != recordBytes_) throw std::runtime_error("a record of another size");
  // With records of 192000 bytes, the fourth one starts at 3 * 192000 = 576000.
  const auto at = static_cast<off_t>(records_ * recordBytes_);
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t n =
        ::pwrite(fd_, record.data() + done, record.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw spillError("cannot write the temporary file");
    done += static_cast<std::size_t>(n);
  }
  // Counted only once wholly written: after a failed append the next one starts at the same offset
  // and overwrites the partial bytes.
  ++records_;
}

void SpillFile::read(std::size_t index, std::span<std::uint8_t> into) const {
  if (index >= records_ || into.size() != recordBytes_) throw std::logic_error("no such record");
  const auto at = static_cast<off_t>(index * recordBytes_);
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n =
        ::pread(fd_, into.data() + done, into.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // shorter than written
    if (n <= 0) throw spillError("cannot read the temporary file back");
    done += static_cast<std::size_t>(n);
  }
}

void SpillFile::clear() {
  // The count is reset only after the truncation succeeds, so the records stay readable if it
  // fails.
  if (::ftruncate(fd_, 0) != 0) throw spillError("cannot empty the temporary file");
  records_ = 0;
}

std::vector<fs::path> spillFolders(const fs::path& fallback) {
  std::vector<fs::path> folders;
  std::error_code ec;
  const fs::path temporary = fs::temp_directory_path(ec);
  // temp_directory_path reports an error when the folder it finds is not usable as one.
  folders.push_back(ec ? fs::path("/tmp") : temporary);
  folders.push_back(fallback);
  return folders;
}

}  // namespace wtp1::fli

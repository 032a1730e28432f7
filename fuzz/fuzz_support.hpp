#pragma once
// What every fuzz target shares: a scratch folder for the drives, writing the input as a file,
// and a check that stops the run with a message libFuzzer keeps beside the crash file.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/pc.hpp"

namespace wtp1::fuzz {

namespace fs = std::filesystem;

// Made once per process, with an empty "save" folder inside; the folder goes when the process
// ends normally.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix) {
    std::string name = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = fs::canonical(name);
    fs::create_directory(root_ / "save");
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// Overwrites the file in place, then cuts it to its length. A file truncated to nothing and
// written again is flushed to the disk when it is closed (ext4 guards replace-by-truncate that
// way), which cost more than the code under test.
inline void writeFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  };
  const Descriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)};
  std::size_t done = 0;
  while (file.fd >= 0 && done < bytes.size()) {
    const ssize_t n =
        ::pwrite(file.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done < bytes.size() || ::ftruncate(file.fd, static_cast<off_t>(bytes.size())) != 0) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// A broken property is a finding like a crash: abort, so libFuzzer saves the input.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

// A save folder emptied for each input, so that nothing one input wrote is read by the next.
inline void emptyFolder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
}

// Whether every byte is `value`; memcmp against itself shifted by one keeps it fast.
inline bool filledWith(std::span<const std::uint8_t> bytes, std::uint8_t value) {
  return bytes.empty() ||
         (bytes[0] == value && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

// A PC whose drive C: is the scratch folder, on which the program's files are opened.
inline platform::PcConfig pcConfig(const fs::path& root, bool soundBlaster) {
  platform::PcConfig c;
  c.dos.drives = {{'C', root}};
  c.dos.gameFolder = root;
  c.dos.saveFolder = root / "save";
  c.soundBlasterEnabled = soundBlaster;
  c.seed = 1;
  return c;
}

}  // namespace wtp1::fuzz

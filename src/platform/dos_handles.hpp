#pragma once
// The open files by DOS handle: handles 5 to 19, as under DOS with its default table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/dos.hpp"
#include "platform/dos_fd.hpp"

namespace wtp1::platform {

class HandleTable {
 public:
  static constexpr int kFirstHandle = 5;
  static constexpr std::size_t kMaxOpenFiles = 15;

  // Raises 67 when every handle is taken; ask before opening, so nothing is opened in vain.
  void requireFreeHandle(std::string_view subject) const;
  // Takes an open host file; raises 75 for anything but a regular file.
  int store(UniqueFd fd, OpenMode mode, std::string_view subject);

  std::size_t read(int handle, std::span<std::uint8_t> out);
  std::size_t write(int handle, std::span<const std::uint8_t> data);
  std::uint32_t seek(int handle, std::int32_t offset, SeekOrigin origin);
  void close(int handle);

 private:
  struct OpenFile {
    UniqueFd fd;
    OpenMode mode;
  };

  std::optional<OpenFile>& slotOf(int handle);

  std::array<std::optional<OpenFile>, kMaxOpenFiles> files_;
};

}  // namespace wtp1::platform

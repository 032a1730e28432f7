#pragma once
// Small helpers for the DOS layer's tests on their throw-away host folders.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::platform::dostest {

namespace fs = std::filesystem;

// A clock for the DOS layer that can be put ahead, so that folders made a moment ago count as
// long unchanged and their listings are kept.
struct ShiftedClock {
  std::shared_ptr<std::int64_t> shift = std::make_shared<std::int64_t>(0);
  std::function<std::int64_t()> function() const {
    return [shift = shift] {
      return std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count() +
             *shift;
    };
  }
};

// Moves a folder's modification time an hour back, as if it had been left alone since.
inline void ageFolder(const fs::path& folder) {
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

inline std::string hostContents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void overwriteHost(const fs::path& p, std::string_view content) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

inline std::string readWhole(Dos& dos, std::string_view dosPath) {
  const int handle = dos.open(dosPath, OpenMode::Read);
  std::string text;
  std::array<std::uint8_t, 7> chunk{};  // small, so that reads meet the end mid-buffer
  while (const std::size_t n = dos.read(handle, chunk))
    text.append(chunk.begin(), chunk.begin() + n);
  dos.close(handle);
  return text;
}

inline void writeWhole(Dos& dos, std::string_view dosPath, std::string_view text) {
  const int handle = dos.create(dosPath);
  dos.write(handle, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  dos.close(handle);
}

// Every name a find-first and its find-nexts give.
inline std::vector<std::string> listAll(Dos& dos, std::string_view mask,
                                        std::uint8_t attributes = attr::Directory) {
  std::vector<std::string> names;
  for (auto name = dos.findFirst(mask, attributes); name; name = dos.findNext()) {
    names.push_back(*name);
  }
  return names;
}

// The DOS error number a call raises, 0 when it raises none.
template <class Call>
int dosErrorOf(Call&& call) {
  try {
    call();
  } catch (const DosError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace wtp1::platform::dostest

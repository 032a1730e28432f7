#pragma once
// A fresh folder for one test or benchmark, removed again afterwards, with helpers that build a
// tree of files in it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace wtp1::test {

class TempFolder {
 public:
  // Most tests give the stand-in PC root()/"save" to write to; tests of the folder's making or
  // of exact listings start empty.
  enum class Start { WithSaveFolder, Empty };

  explicit TempFolder(std::string_view prefix = "wtp1-test", Start start = Start::WithSaveFolder) {
    std::string name =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = name;
    if (start == Start::WithSaveFolder) std::filesystem::create_directories(root_ / "save");
  }
  ~TempFolder() {
    if (kept_) return;
    // A test may have left folders without write permission behind.
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::remove_all(root_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path path(std::string_view relative) const { return root_ / relative; }

  // A file with the content, and the folders above it.
  std::filesystem::path file(std::string_view relative, std::string_view content) const {
    const std::filesystem::path p = path(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::filesystem::path folder(std::string_view relative) const {
    const std::filesystem::path p = path(relative);
    std::filesystem::create_directories(p);
    return p;
  }
  void link(std::string_view relative, const std::filesystem::path& target) const {
    std::filesystem::create_symlink(target, path(relative));
  }

  // Leaves the folder on disk, to look at after the run.
  void keep() { kept_ = true; }

 private:
  std::filesystem::path root_;
  bool kept_ = false;
};

// The names in a folder, to see what a run left there.
inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace wtp1::test

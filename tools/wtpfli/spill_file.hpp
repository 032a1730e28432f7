#pragma once
// Records of one size kept in an unnamed temporary file rather than in memory, for a scene's
// pictures that are needed again only once the scene is over. The file has no name, so it goes
// away with the process however that ends.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "wtpfli/picture_store.hpp"

namespace wtp1::fli {

class SpillFile final : public PictureStore {
 public:
  // In the first of `folders` that takes one. Throws std::runtime_error where none does.
  SpillFile(std::size_t recordBytes, const std::vector<std::filesystem::path>& folders);
  ~SpillFile() override;
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Throws std::runtime_error when the disk is full or the record is not `recordBytes` long.
  void append(std::span<const std::uint8_t> record) override;
  // Record `index` (below size()) into `into`, which is `recordBytes` long.
  void read(std::size_t index, std::span<std::uint8_t> into) const override;
  std::size_t size() const override { return records_; }
  // Forgets every record and gives their space back.
  void clear() override;

 private:
  std::size_t recordBytes_;
  std::size_t records_ = 0;
  int fd_ = -1;
};

// $TMPDIR (or /tmp) first, then `fallback`.
std::vector<std::filesystem::path> spillFolders(const std::filesystem::path& fallback);

}  // namespace wtp1::fli

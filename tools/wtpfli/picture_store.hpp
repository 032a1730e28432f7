#pragma once
// Where a scene's pictures wait until its palette is made: records of one size, appended in
// order, read back in order once the scene is over, then forgotten.
#include <cstddef>
#include <cstdint>
#include <span>

namespace wtp1::fli {

class PictureStore {
 public:
  virtual ~PictureStore() = default;
  // Throws where the record is not the store's size or there is no room for it.
  virtual void append(std::span<const std::uint8_t> record) = 0;
  // Record `index` (below size()) into `into`, as long as a record.
  virtual void read(std::size_t index, std::span<std::uint8_t> into) const = 0;
  virtual std::size_t size() const = 0;
  // Forgets every record and gives their space back.
  virtual void clear() = 0;
};

}  // namespace wtp1::fli

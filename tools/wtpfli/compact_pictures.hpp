#pragma once
// A scene's RGB pictures held in memory, each coded without loss to about a third of its size:
// for the page's importer, whose only file system is its memory. Each pixel becomes green and
// the red and blue beside it, each predicted from its neighbours to the left and above (as
// lossless JPEG does), the differences in adaptive Rice codes.
#include <vector>

#include "wtpfli/picture_store.hpp"

namespace wtp1::fli {

class CompactPictures final : public PictureStore {
 public:
  // Pictures of `width` x `height` RGB pixels.
  CompactPictures(int width, int height);

  void append(std::span<const std::uint8_t> record) override;
  void read(std::size_t index, std::span<std::uint8_t> into) const override;
  std::size_t size() const override { return records_.size(); }
  void clear() override;

  // What the pictures take, coded: now, and the most since the start.
  std::size_t bytesHeld() const { return bytesHeld_; }
  std::size_t mostBytesHeld() const { return mostBytesHeld_; }

 private:
  int width_;
  int height_;
  std::vector<std::vector<std::uint8_t>> records_;
  std::vector<std::uint8_t> scratch_;  // a picture being coded
  std::size_t bytesHeld_ = 0;
  std::size_t mostBytesHeld_ = 0;
};

}  // namespace wtp1::fli

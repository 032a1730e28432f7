#pragma once
// One palette for the pictures of a scene, made by libimagequant from all of them together,
// with 6-bit components as the VGA's colour table takes them.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fli/fli_format.hpp"

struct liq_attr;
struct liq_histogram;

namespace wtp1::fli {

class ScenePalette {
 public:
  // At most `colours` entries (1..256).
  explicit ScenePalette(int colours);
  ~ScenePalette();
  ScenePalette(const ScenePalette&) = delete;
  ScenePalette& operator=(const ScenePalette&) = delete;

  // One 320x200 RGB picture into the scene's colour counts.
  void add(std::span<const std::uint8_t> rgb);
  // The palette of everything added since the last call; the counts start afresh.
  std::vector<Rgb> take();

 private:
  struct AttrFree {
    void operator()(liq_attr* attr) const;
  };
  struct HistogramFree {
    void operator()(liq_histogram* histogram) const;
  };
  std::unique_ptr<liq_attr, AttrFree> attr_;
  std::unique_ptr<liq_histogram, HistogramFree> histogram_;
  bool empty_ = true;
};

}  // namespace wtp1::fli

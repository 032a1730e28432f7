#pragma once
// Scales the browser's pictures to the size the fitting asks for with a bicubic filter (B 0,
// C 0.6, widened when shrinking), plane by plane as swscale does for wtpfli import: the
// brightness at full size, the colour at the half width it is coded in, then to RGB. The
// browser's own canvas scaling keeps fine detail as aliasing, which costs the palettes dearly.
#include <cstdint>
#include <span>
#include <vector>

namespace wtp1::fli {

// One plane of samples, each `step` bytes from the one before, rows `stride` bytes apart.
struct PlaneView {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  int step = 1;
};

class PlaneScaler {
 public:
  // All sizes above 0.
  PlaneScaler(int fromWidth, int fromHeight, int toWidth, int toHeight);

  bool scales(int fromWidth, int fromHeight) const {
    return fromWidth == fromWidth_ && fromHeight == fromHeight_;
  }
  // `out` becomes toWidth x toHeight samples. Throws std::invalid_argument for a plane of
  // another size.
  void scale(const PlaneView& from, std::vector<std::uint8_t>& out);

 private:
  // For each output sample its first source sample and the weights from there on.
  struct Taps {
    int size = 0;
    std::vector<int> first;
    std::vector<float> weights;  // size per output sample
  };
  static Taps tapsFor(int from, int to);

  int fromWidth_, fromHeight_, toWidth_, toHeight_;
  Taps across_, down_;
  std::vector<float> rows_;  // the source rows scaled across
};

// The coding's colours to RGB, limited range: BT.601 (also for unknown) or BT.709.
enum class YuvMatrix : std::uint8_t { bt601, bt709 };
void yuvToRgb(std::span<const std::uint8_t> luma, std::span<const std::uint8_t> blue,
              std::span<const std::uint8_t> red, int width, int height, YuvMatrix matrix,
              std::vector<std::uint8_t>& rgb);

}  // namespace wtp1::fli

#pragma once
// The unchained 320x200x256 mode: pages, page flipping, the palette copy, the screen transitions
// and the palette fade-in.
#include <array>
#include <cstdint>

#include "platform/machine.hpp"
#include "platform/vga.hpp"

namespace wtp1::display {

inline constexpr std::uint16_t kPage0 = 0;
inline constexpr std::uint16_t kPage1 = 16'000;
inline constexpr std::uint16_t kWorkPage = 32'000;  // the animation is decoded here, never shown
inline constexpr std::uint16_t kBytesPerRow = 80;

using Palette = std::array<std::uint8_t, 768>;      // 256 x (red, green, blue), 6 bits each
using FadePalette = std::array<std::uint8_t, 720>;  // colours 0..239 only

class Display {
 public:
  Display(platform::Vga& vga, platform::Timer& timer) : vga_(vga), timer_(timer) {}

  void SetPlanarMode();
  // One pixel of page 0; no clipping.
  void PlotPixel(std::int16_t colour, std::int16_t x, std::int16_t y);
  // Row 0 shows page 0, row 200 page 1, from the start of the next vertical retrace on.
  void ShowPage(std::int16_t row);
  // 0 black-out; 1 collapse of the page on display, then black-out;
  // 2 fade-out, then pages 0 and 1 cleared; 3 and more black-out, then the clear.
  void ScreenTransition(std::int16_t kind);
  // One step of the fade-in of colours 0..239 toward paletteCopy: state 0 or 1 starts it,
  // 2 while it runs, 3 once every colour has arrived.
  void FadeInStep(std::int16_t& state);

  Palette& paletteCopy() { return paletteCopy_; }
  platform::Vga& vga() { return vga_; }

 private:
  void waitForRetraceStart();
  void blackOut();
  void fadeOut();
  std::uint16_t shownPageOffset();
  void collapse(std::uint16_t pageOffset);
  void clearBytes(std::uint16_t offset, std::uint16_t count);
  void setMapMask(std::uint8_t mask);
  void modifyRegister(std::uint16_t indexPort, std::uint8_t index, std::uint8_t clear,
                      std::uint8_t set);

  platform::Vga& vga_;
  platform::Timer& timer_;
  Palette paletteCopy_{};
  FadePalette fadePalette_{};
};

}  // namespace wtp1::display

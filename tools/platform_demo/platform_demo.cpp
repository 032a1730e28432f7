#include "platform_demo/platform_demo.hpp"

#include <cstdio>
#include <string_view>

#include "platform/fonts.hpp"

namespace wtp1::demo {

namespace {

using platform::Vga;

constexpr int kGridTop = 40;
constexpr int kSwatchWidth = 20;
constexpr int kSwatchHeight = 8;

// Turns the 320x200 mode into its planar form: the sequencer's chain-4 bit goes off, and the CRTC
// goes from doubleword to byte addressing, so that one address holds four neighbouring pixels, one
// in each plane.
void unchain(Vga& vga) {
  vga.setMode(platform::VideoMode::graphics320x200);
  vga.out(0x3C4, 4);
  vga.out(0x3C5, static_cast<std::uint8_t>((vga.in(0x3C5) & ~0x08) | 0x04));
  vga.out(0x3CE, 5);
  vga.out(0x3CF, static_cast<std::uint8_t>(vga.in(0x3CF) & ~0x08));
  vga.out(0x3CE, 6);
  vga.out(0x3CF, static_cast<std::uint8_t>(vga.in(0x3CF) & ~0x02));
  // Map mask 0x0F opens all four planes, so each write clears four pixels; a page takes 16000
  // addresses, and 32000 clear two.
  vga.outWord(0x3C4, 0x0F02);
  for (int i = 0; i < 32000; ++i) vga.writeMemory(static_cast<std::uint16_t>(i), 0);
  vga.out(0x3D4, 0x14);
  vga.out(0x3D5, static_cast<std::uint8_t>(vga.in(0x3D5) & ~0x40));
  vga.out(0x3D4, 0x17);
  vga.out(0x3D5, static_cast<std::uint8_t>(vga.in(0x3D5) | 0x40));
}

// The low two bits of x choose the plane and the rest the address: x = 5, y = 2 gives mask 0x02
// and address 2 * 80 + 1 = 161.
void plot(Vga& vga, int x, int y, std::uint8_t colour) {
  vga.outWord(0x3C4, static_cast<std::uint16_t>(((1 << (x & 3)) << 8) | 0x02));
  vga.writeMemory(static_cast<std::uint16_t>(y * 80 + (x >> 2)), colour);
}

void fillRect(Vga& vga, int x0, int y0, int w, int h, std::uint8_t colour) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) plot(vga, x, y, colour);
}

void drawText(Vga& vga, int x, int y, std::string_view text, std::uint8_t fg, std::uint8_t bg) {
  for (const char c : text) {
    const auto rows = platform::glyphRows(static_cast<std::uint8_t>(c), 16);
    for (int r = 0; r < 16; ++r)
      for (int b = 0; b < 8; ++b) plot(vga, x + b, y + r, (rows[r] & (0x80 >> b)) ? fg : bg);
    x += 8;
  }
}

void drawStatus(platform::Pc& pc, int scan, int ch) {
  const auto mouse = pc.mouse.read();
  char line[41];
  std::snprintf(line, sizeof line, "Taste %02X %02X  Maus %3d,%3d %c%c", scan, ch, mouse.x, mouse.y,
                (mouse.buttons & 1) ? 'L' : '-', (mouse.buttons & 2) ? 'R' : '-');
  // Drawn with a background colour and padded fields, so each new line covers the old one without
  // clearing.
  drawText(pc.vga, 8, 180, line, 15, 0);
}

}  // namespace

DemoSwatch demoSwatch(int colour) {
  // Colour 37 is column 5, row 2, so x = 100 and y = 56; sixteen columns of 20 fill the width.
  return {(colour % 16) * kSwatchWidth, kGridTop + (colour / 16) * kSwatchHeight, kSwatchWidth,
          kSwatchHeight};
}

int runPlatformDemo(platform::Pc& pc) {
  unchain(pc.vga);
  drawText(pc.vga, 8, 8, "WTP1 Plattformtest", 15, 0);
  for (int c = 0; c < 256; ++c) {
    const DemoSwatch s = demoSwatch(c);
    fillRect(pc.vga, s.x, s.y, s.width, s.height, static_cast<std::uint8_t>(c));
  }
  pc.mouse.reset();
  int scan = 0;
  int ch = 0;
  while (true) {
    drawStatus(pc, scan, ch);
    pc.timer().waitTicks(1);
    if (const auto key = pc.keyboard.takeKey()) {
      scan = key->scanCode;
      ch = key->character;
      // Also on stdout, where a test of the keyboard layouts reads every key, not just the last.
      std::printf("Taste %02X %02X\n", scan, ch);
      std::fflush(stdout);
      if (ch == 27) return 0;
    }
  }
}

}  // namespace wtp1::demo

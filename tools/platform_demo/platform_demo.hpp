#pragma once
#include "platform/pc.hpp"

namespace wtp1::demo {

// A check program of the stand-in PC: the default palette as a grid of swatches, a title in the
// 8x16 set, and a status line with the last key and the mouse. Esc ends it.
int runPlatformDemo(platform::Pc& pc);

// Where the demo draws its swatch of colour c (for tests that check the picture).
struct DemoSwatch {
  int x, y, width, height;
};
DemoSwatch demoSwatch(int colour);

}  // namespace wtp1::demo

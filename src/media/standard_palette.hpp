#pragma once
// The VGA BIOS's default palette of mode 13h, as 6-bit DAC values. The BIOS loads it only with
// the mode set, which also clears the screen, so a program that wants it back loads it itself.
#include "display/display.hpp"

namespace wtp1::media {

const display::Palette& standardVgaPalette();

}  // namespace wtp1::media

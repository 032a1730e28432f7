/*
 * Drives the VGA through its registers in an unchained 320x200 mode, where four planes share each
 * address and one byte address covers four pixels. SetPlanarMode must run first, since the page
 * offsets used elsewhere count on its addressing. The helpers leave all four planes enabled for
 * writing, and the clears and latch copies depend on that. The transitions end with both the DAC
 * and paletteCopy black, so new colours must be put in paletteCopy before FadeInStep can bring a
 * picture up.
 */
#include "display/display.hpp"

#include <algorithm>
#include <numeric>

namespace wtp1::display {

namespace {

using platform::Vga;

constexpr std::uint16_t kPageBytes = 16'000;
// Rows divided by steps gives 10: at the last step row 189 reads source row 189 / 19 = 9, so only
// the ten cleared rows are still copied.
constexpr int kCollapseRows = 190;
constexpr int kCollapseSteps = 19;
// The original paced these with counting loops; on the clock they take about 0.7 s and 0.8 s.
constexpr std::int64_t kCollapsePauseMs = 37;
constexpr std::int64_t kFadePassMs = 12;

}  // namespace

void Display::setMapMask(std::uint8_t mask) {
  vga_.outWord(Vga::kSequencerIndexPort, static_cast<std::uint16_t>(mask << 8 | Vga::kMapMask));
}

// Bits in neither mask keep their value; a bit in both ends up set.
void Display::modifyRegister(std::uint16_t indexPort, std::uint8_t index, std::uint8_t clear,
                             std::uint8_t set) {
  const auto dataPort = static_cast<std::uint16_t>(indexPort + 1);
  vga_.out(indexPort, index);
  const std::uint8_t value = vga_.in(dataPort);
  vga_.out(dataPort, static_cast<std::uint8_t>((value & ~clear) | set));
}

void Display::clearBytes(std::uint16_t offset, std::uint16_t count) {
  setMapMask(0x0F);
  for (std::uint16_t i = 0; i < count; ++i) {
    vga_.writeMemory(static_cast<std::uint16_t>(offset + i), 0);
  }
}

void Display::SetPlanarMode() {
  vga_.setMode(platform::VideoMode::graphics320x200);
  modifyRegister(Vga::kSequencerIndexPort, Vga::kMemoryMode, 0x08, 0x04);  // chain-4 off
  modifyRegister(Vga::kGraphicsIndexPort, Vga::kGraphicsMode, 0x08, 0x00);
  modifyRegister(Vga::kGraphicsIndexPort, Vga::kMiscellaneous, 0x02, 0x00);
  clearBytes(kPage0, 2 * kPageBytes);
  modifyRegister(Vga::kCrtcIndexPort, Vga::kUnderlineLocation, 0x40, 0x00);  // no double words
  modifyRegister(Vga::kCrtcIndexPort, Vga::kModeControl, 0x00, 0x40);        // byte addressing
}

// For x = 5, y = 2 the offset is 2 * 80 + 1 = 161 and the plane mask is 1 << 1 = 2.
void Display::PlotPixel(std::int16_t colour, std::int16_t x, std::int16_t y) {
  const auto offset = static_cast<std::uint16_t>(y * kBytesPerRow + (x >> 2));
  vga_.out(Vga::kSequencerIndexPort, Vga::kMapMask);
  vga_.out(Vga::kSequencerDataPort, static_cast<std::uint8_t>(1 << (x & 3)));
  vga_.writeMemory(offset, static_cast<std::uint8_t>(colour & 0xFF));
  setMapMask(0x0F);
}

void Display::waitForRetraceStart() {
  // Waits out a retrace already under way, so that the caller gets a whole one and not its tail.
  while ((vga_.in(Vga::kInputStatus1Port)&Vga::kVerticalRetrace) != 0) {
  }
  while ((vga_.in(Vga::kInputStatus1Port)&Vga::kVerticalRetrace) == 0) {
  }
}

void Display::ShowPage(std::int16_t row) {
  waitForRetraceStart();
  // Row 200 gives 16,000 = 0x3E80, sent as high byte 0x3E and then low byte 0x80.
  const auto start = static_cast<std::uint16_t>(row * kBytesPerRow);
  vga_.outWord(Vga::kCrtcIndexPort,
               static_cast<std::uint16_t>((start & 0xFF00) | Vga::kStartAddressHigh));
  vga_.outWord(Vga::kCrtcIndexPort,
               static_cast<std::uint16_t>((start & 0x00FF) << 8 | Vga::kStartAddressLow));
}

void Display::blackOut() {
  paletteCopy_.fill(0);
  vga_.setDacBlock(0, 256, paletteCopy_);
}

// Starts from the colours in the DAC, not from paletteCopy, which it overwrites. With 6-bit
// components it needs at most 63 passes, and dark colours reach black first.
void Display::fadeOut() {
  vga_.readDacBlock(0, 256, paletteCopy_);
  while (true) {
    for (std::uint8_t& component : paletteCopy_) {
      if (component != 0) --component;
    }
    vga_.setDacBlock(0, 256, paletteCopy_);
    if (std::accumulate(paletteCopy_.begin(), paletteCopy_.end(), 0) == 0) break;
    timer_.waitMilliseconds(kFadePassMs);
  }
}

// The display start as the CRTC holds it: the page that ShowPage put on display.
std::uint16_t Display::shownPageOffset() {
  vga_.out(Vga::kCrtcIndexPort, Vga::kStartAddressHigh);
  const std::uint8_t high = vga_.in(Vga::kCrtcDataPort);
  vga_.out(Vga::kCrtcIndexPort, Vga::kStartAddressLow);
  const std::uint8_t low = vga_.in(Vga::kCrtcDataPort);
  return static_cast<std::uint16_t>(high << 8 | low);
}

// Stretches the work page downwards over the shown page: at factor 2 rows 0 and 1 both show source
// row 0. The black rows at the top grow until they fill all 190.
void Display::collapse(std::uint16_t pageOffset) {
  clearBytes(kWorkPage, 10 * kBytesPerRow);
  vga_.outWord(Vga::kGraphicsIndexPort, 0x4105);  // write mode 1: the latches go to the planes
  for (int factor = 1; factor <= kCollapseSteps; ++factor) {
    if (factor > 1) timer_.waitMilliseconds(kCollapsePauseMs);
    waitForRetraceStart();
    for (int row = 0; row < kCollapseRows; ++row) {
      const auto source = static_cast<std::uint16_t>(kWorkPage + (row / factor) * kBytesPerRow);
      const auto target = static_cast<std::uint16_t>(pageOffset + row * kBytesPerRow);
      for (std::uint16_t b = 0; b < kBytesPerRow; ++b) {
        // The read loads the latches with all four planes; the write stores those and ignores its
        // 0.
        vga_.readMemory(static_cast<std::uint16_t>(source + b));
        vga_.writeMemory(static_cast<std::uint16_t>(target + b), 0);
      }
    }
  }
  // Back to write mode 0, without which later writes would store old latches.
  vga_.outWord(Vga::kGraphicsIndexPort, 0x4005);
  blackOut();
}

void Display::ScreenTransition(std::int16_t kind) {
  switch (kind & 0xFF) {
    case 0:
      blackOut();
      return;
    case 1:
      // The page on display, which is not always the one drawn last: the in-game menu is drawn
      // straight into page 0 and shown there, whichever page the puzzle's last frame went to.
      collapse(shownPageOffset());
      return;
    case 2:
      fadeOut();
      break;
    default:
      blackOut();
      break;
  }
  // Runs once the palette is black, so the clearing is not seen.
  clearBytes(kPage0, 2 * kPageBytes);
}

void Display::FadeInStep(std::int16_t& state) {
  if ((state & 0xFF) == 0 || (state & 0xFF) == 1) {
    state = 2;
    fadePalette_.fill(0);
  }
  bool arrived = true;
  for (std::size_t i = 0; i < fadePalette_.size(); ++i) {
    // Only counts up, so a target must not drop below the value already reached while the fade
    // runs.
    if (fadePalette_[i] != paletteCopy_[i]) ++fadePalette_[i];
    arrived = arrived && fadePalette_[i] == paletteCopy_[i];
  }
  vga_.setDacBlock(0, 240, fadePalette_);
  if (arrived) state = 3;
}

}  // namespace wtp1::display

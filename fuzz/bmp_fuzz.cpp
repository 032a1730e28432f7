// The picture loader over any file in C:\A.BMP. A file the header check refuses changes nothing;
// one it takes lands in page 0 bottom-up, with its colours in paletteCopy.
//
// Inputs shorter than the colour table's end are padded with pixels to the size the loader
// needs, so the fuzzer can vary the header without carrying 64,000 bytes; longer inputs are the
// file as they are, which keeps short files in play.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "fuzz_support.hpp"
#include "media/bmp_loader.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/pc.hpp"

namespace {

using namespace wtp1;

constexpr std::uint8_t kUntouched = 0xC3;

const fuzz::ScratchFolder& drive() {
  static const fuzz::ScratchFolder folder("wtp1-bmp-fuzz");
  return folder;
}

// A whole file whose header is still to be written: zeros, then a pattern of pixels.
const std::vector<std::uint8_t>& padding() {
  static const std::vector<std::uint8_t> file = [] {
    std::vector<std::uint8_t> bytes(media::kBmpFileBytes, 0);
    for (std::size_t i = media::kBmpPixelOffset; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    }
    return bytes;
  }();
  return file;
}

std::vector<std::uint8_t> fileFor(std::span<const std::uint8_t> input) {
  if (input.size() >= media::kBmpPixelOffset) return {input.begin(), input.end()};
  std::vector<std::uint8_t> file = padding();
  std::ranges::copy(input, file.begin());
  return file;
}

void markPlanes(platform::Vga& vga) {
  vga.outWord(platform::Vga::kSequencerIndexPort, 0x0F02);
  vga.fillMemory(0, platform::Vga::kPlaneSize, kUntouched);
}

bool planesUntouched(const platform::Vga& vga) {
  for (std::size_t p = 0; p < platform::Vga::kPlaneCount; ++p) {
    if (!fuzz::filledWith(vga.plane(p), kUntouched)) return false;
  }
  return true;
}

// One PC for the whole run, as building one and clearing its video memory costs more than the
// load; the planes are marked again only after a picture landed in them.
struct Rig {
  Rig() {
    display.SetPlanarMode();
    markPlanes(pc.vga);
  }
  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  platform::Pc pc{clock, fuzz::pcConfig(drive().root(), false), audio};
  display::Display display{pc.vga, pc.timer()};
};

bool pageShows(const platform::Vga& vga, std::span<const std::uint8_t> pixels) {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto at = static_cast<std::size_t>((199 - y) * 80 + x / 4);
      if (vga.plane(static_cast<std::size_t>(x & 3))[at] !=
          pixels[static_cast<std::size_t>(y * 320 + x)]) {
        return false;
      }
    }
  }
  return true;
}

bool paletteIs(const display::Palette& palette, std::span<const std::uint8_t> table) {
  for (std::size_t entry = 0; entry < 256; ++entry) {
    const bool same = palette[3 * entry] == table[4 * entry + 2] >> 2 &&
                      palette[3 * entry + 1] == table[4 * entry + 1] >> 2 &&
                      palette[3 * entry + 2] == table[4 * entry] >> 2;
    if (!same) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file = fileFor({data, size});
  const std::span<const std::uint8_t> bytes{file};
  const bool accepted = media::IsAcceptedBmpLayout(
      bytes.first(std::min(bytes.size(), media::kBmpHeaderBytes)), bytes.size());

  const fuzz::fs::path& root = drive().root();
  fuzz::writeFile(root / "A.BMP", bytes);

  static Rig rig;
  platform::Pc& pc = rig.pc;
  display::Display& display = rig.display;
  display.paletteCopy().fill(kUntouched);
  // Made once, as the pages of a new one cost more than the load; exactly the size the loader
  // is given, so AddressSanitizer sees any access past it.
  static std::vector<std::uint8_t> buffer(media::kBmpPixelBytes);
  std::memset(buffer.data(), kUntouched, buffer.size());

  media::LoadBmpPicture(pc, display, 1, 0, std::string("C:\\A.BMP") + '\0', buffer);

  if (accepted) {
    const auto pixels = bytes.subspan(media::kBmpPixelOffset, media::kBmpPixelBytes);
    fuzz::require(std::equal(buffer.begin(), buffer.end(), pixels.begin()),
                  "the buffer holds the file's pixels");
    fuzz::require(pageShows(pc.vga, pixels), "page 0 shows the pixels bottom-up");
    fuzz::require(paletteIs(display.paletteCopy(), bytes.subspan(media::kBmpColourTableOffset,
                                                                 media::kBmpColourTableBytes)),
                  "paletteCopy holds the colour table");
  } else {
    fuzz::require(planesUntouched(pc.vga), "a refused file leaves video memory alone");
    fuzz::require(fuzz::filledWith(display.paletteCopy(), kUntouched),
                  "a refused file leaves paletteCopy alone");
    fuzz::require(fuzz::filledWith(buffer, kUntouched), "a refused file leaves the buffer alone");
  }
  if (accepted) markPlanes(pc.vga);
  return 0;
}

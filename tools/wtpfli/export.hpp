#pragma once
// wtpfli export: one pass of an FLI animation, as the game's player shows it, into a GIF, an
// MP4 (H.264), a WebM (VP9) or an animated PNG, at the speed its header gives.
#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string_view>

#include "fli/fli_format.hpp"

namespace wtp1::fli {

// The screen shown at 4:3: each row of 320 pixels, 240 rows, from the 200 of the picture.
inline constexpr int kExportWidth = 320;
inline constexpr int kExportHeight = 240;
// The picture row a row of the 4:3 export shows.
constexpr int pictureRowOf(int exportRow) {
  return exportRow * 200 / kExportHeight;
}

// For each palette entry the first entry of the same colour: ffmpeg's GIF encoder loses colours
// of pixels that use a repeated entry.
std::array<std::uint8_t, 256> firstOfEachColour(const Palette& palette);

int runExport(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace wtp1::fli

#pragma once
// 320x200 palette PNGs as FLI frames: 8-bit palette channels become the VGA's 6-bit ones.
#include <cstdint>
#include <filesystem>

#include "fli/fli_writer.hpp"
#include "platform/dac_colour.hpp"

namespace wtp1::fli {

using platform::eightBitFromSix;
using platform::sixBitFromEight;

// Throws std::runtime_error naming the file and the fault: unreadable, not a palette PNG, not
// 320x200. Palette PNGs of 1, 2 or 4 bits are widened; missing palette entries are black.
IndexedFrame readIndexedPng(const std::filesystem::path& file);

// Writes an 8-bit palette PNG with all 256 entries as a new file in place of whatever had the
// name, a link included (never followed); throws std::runtime_error on failure.
void writeIndexedPng(const std::filesystem::path& file, const IndexedFrame& frame);

}  // namespace wtp1::fli

/*
 * Reads and writes animation frames as palette PNGs. Reading drives libpng directly, with its
 * errors turned from a jump into an exception; writing widens the palette to 8 bits, encodes the
 * whole PNG in memory and only then opens the file that replaces the old one. Both directions
 * insist on exactly 320x200 pixels, one byte each in the frame.
 */
#include "wtpfli/indexed_png.hpp"

#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/echoed_text.hpp"
#include "platform/png_encoder.hpp"
#include "platform/replacing_file.hpp"

namespace wtp1::fli {

using platform::echoedPath;
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The deleter closes the file on every way out of the caller, exceptions included.
File openFile(const std::filesystem::path& path, const char* mode) {
  File file(std::fopen(path.c_str(), mode), std::fclose);
  if (!file) throw std::runtime_error(echoedPath(path.string()) + ": cannot open");
  return file;
}

// libpng reports errors by longjmp; the message is kept here for the exception thrown after.
struct PngErrors {
  std::array<char, 200> text{};
};

// libpng requires that an error handler does not return. The message is copied first, cut to 199
// characters if longer, because the jump abandons libpng's own frames.
void onPngError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->text.data(), errors->text.size(), "%s", message);
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void onPngWarning(png_structp, png_const_charp) {}

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Runs on the exceptions thrown half way too, and copes with either pointer still being null.
  ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

// The rows point into `pixels`, so the vector must not be resized or destroyed while libpng uses
// them.
std::vector<png_bytep> rowPointers(std::vector<std::uint8_t>& pixels) {
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * kWidth;
  return rows;
}

}  // namespace

IndexedFrame readIndexedPng(const std::filesystem::path& path) {
  const File file = openFile(path, "rb");
  const std::string name = path.string();
  PngErrors errors;
  ReadStructs s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
  if (s.png != nullptr) s.info = png_create_info_struct(s.png);
  if (s.info == nullptr) throw std::runtime_error(name + ": out of memory");
  IndexedFrame frame;
  frame.pixels.resize(kPixelCount);
  std::vector<png_bytep> rows = rowPointers(frame.pixels);
  // An error in the libpng calls below comes back here. The objects with destructors that live
  // across those calls are all built above, so the jump skips none of them.
  if (setjmp(png_jmpbuf(s.png))) throw std::runtime_error(name + ": " + errors.text.data());

  png_init_io(s.png, file.get());
  png_read_info(s.png, s.info);
  if (png_get_color_type(s.png, s.info) != PNG_COLOR_TYPE_PALETTE) {
    throw std::runtime_error(name + ": not a palette (indexed) PNG");
  }
  const auto width = png_get_image_width(s.png, s.info);
  const auto height = png_get_image_height(s.png, s.info);
  // Checked before any pixel is read, since the row pointers lead into a buffer of just this size.
  if (width != kWidth || height != kHeight) {
    throw std::runtime_error(name + ": " + std::to_string(width) + "x" + std::to_string(height) +
                             ", not 320x200");
  }
  // Unpacks 1, 2 or 4 bit pixels to a byte each, so that a row fills kWidth bytes. It has to be
  // requested before png_read_update_info, which puts such settings into effect.
  if (png_get_bit_depth(s.png, s.info) < 8) png_set_packing(s.png);
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(s.png, s.info, &entries, &count) != 0) {
    for (int i = 0; i < count && i < 256; ++i) {
      frame.palette[static_cast<std::size_t>(i)] = {sixBitFromEight(entries[i].red),
                                                    sixBitFromEight(entries[i].green),
                                                    sixBitFromEight(entries[i].blue)};
    }
  }
  png_read_image(s.png, rows.data());
  // Reads on to the end of the PNG, so a file cut short after its pixels is an error as well.
  png_read_end(s.png, nullptr);
  return frame;
}

void writeIndexedPng(const std::filesystem::path& path, const IndexedFrame& frame) {
  if (frame.pixels.size() != kPixelCount) throw std::runtime_error("frame is not 320x200");
  const std::string name = path.string();
  std::array<platform::Rgb, 256> entries{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& rgb = frame.palette[i];
    entries[i] = {eightBitFromSix(rgb[0]), eightBitFromSix(rgb[1]), eightBitFromSix(rgb[2])};
  }
  std::vector<std::uint8_t> png;
  try {
    png = platform::encodeIndexedPng(kWidth, kHeight, frame.pixels, entries);
  } catch (const platform::PngError& error) {
    // Rethrown as the one exception type this function reports failures with, with the file name
    // in front.
    throw std::runtime_error(name + ": " + error.what());
  }
  // The name is replaced, never written through: a link there keeps what it leads to.
  platform::ReplacingFile file(path);
  if (!file.isOpen()) {
    throw std::runtime_error(name + ": cannot create (" + std::strerror(file.error()) + ")");
  }
  // The commit is tried only once the write has succeeded, so a failed write is never put in place
  // under the name.
  if (!file.write(png) || file.commit() != platform::ReplacingFile::Commit::done) {
    throw std::runtime_error(name + ": cannot write");
  }
}

}  // namespace wtp1::fli

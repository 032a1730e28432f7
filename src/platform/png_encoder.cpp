/*
 * Turns pixels in memory into PNG bytes by two routes. Palette pictures go through libpng's row
 * writer, whose callbacks collect bytes and error text in an Encoding; a failure jumps back into
 * writeIndexed, comes out as false and is thrown by encodeIndexedPng. RGB pictures use libpng's
 * simplified calls, which report failure by their return value and need no callbacks.
 */
#include "platform/png_encoder.hpp"

#include <png.h>

#include <array>
#include <cstdio>
#include <new>

namespace wtp1::platform {
namespace {

// libpng reports an error by a longjmp out of its callback: what crosses its C frames must be
// plain data, so the message and the bytes wait here until it has returned.
struct Encoding {
  std::vector<std::uint8_t> bytes;
  std::array<char, 200> error{};
  bool outOfMemory = false;
};

void onError(png_structp png, png_const_charp message) {
  auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
  std::snprintf(encoding->error.data(), encoding->error.size(), "%s", message);
  // libpng does not allow this callback to return; the jump lands in writeIndexed's setjmp, which
  // then yields 1.
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
  try {
    encoding->bytes.insert(encoding->bytes.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    encoding->outOfMemory = true;
  }
  // Raised only once the catch block has ended: png_error leaves by longjmp, which must not skip
  // the end of a handler.
  if (encoding->outOfMemory) png_error(png, "out of memory");
}

void onFlush(png_structp) {}

struct WriteStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // libpng accepts null pointers here, so a half-finished creation is cleaned up too.
  ~WriteStructs() { png_destroy_write_struct(&png, &info); }
};

// Nothing with a destructor lives in this frame after the setjmp.
bool writeIndexed(png_structp png, png_infop info, int width, int height,
                  const std::uint8_t* pixels, const png_color* palette, int entries) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, entries);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodeIndexedPng(int width, int height,
                                           std::span<const std::uint8_t> pixels,
                                           std::span<const Rgb> palette) {
  // The exact size keeps the row loop inside the pixels, and the limit of 256 keeps the copy below
  // inside entries.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) ||
      palette.empty() || palette.size() > 256) {
    throw PngError("no picture of that size and palette");
  }
  std::array<png_color, 256> entries{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    entries[i] = {palette[i][0], palette[i][1], palette[i][2]};
  }
  // Declared before the structs, so it outlives them: libpng holds its address.
  Encoding encoding;
  WriteStructs s;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, onError, onWarning);
  if (s.png != nullptr) s.info = png_create_info_struct(s.png);
  // info stays null when either creation fails, so one test covers both.
  if (s.info == nullptr) throw PngError("out of memory");
  png_set_write_fn(s.png, &encoding, onWrite, onFlush);
  if (!writeIndexed(s.png, s.info, width, height, pixels.data(), entries.data(),
                    static_cast<int>(palette.size()))) {
    throw PngError(encoding.error.data());
  }
  return std::move(encoding.bytes);
}

std::vector<std::uint8_t> encodeRgbPng(int width, int height, std::span<const std::uint8_t> rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Three bytes a pixel without row padding: 320x200 needs exactly 192,000.
  if (width <= 0 || height <= 0 || rgb.size() != PNG_IMAGE_SIZE(image)) {
    throw PngError("no picture of that size");
  }
  // With no buffer the first call only reports the size needed; the second one writes.
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, rgb.data(), 0, nullptr)) {
    throw PngError(image.message);
  }
  std::vector<std::uint8_t> png(bytes);
  if (!png_image_write_to_memory(&image, png.data(), &bytes, 0, rgb.data(), 0, nullptr)) {
    throw PngError(image.message);
  }
  // The second call sets bytes to the length really written.
  png.resize(bytes);
  return png;
}

}  // namespace wtp1::platform

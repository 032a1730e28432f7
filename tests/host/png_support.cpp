/*
 * Reads a PNG through libpng into an IndexedPng, asking for no conversion, so palette indices
 * arrive as the file stores them. The header fields come first, then the palette, then the rows
 * from top to bottom. The file closes itself through its unique_ptr, while the libpng structs are
 * freed by hand on both the good and the failing way out.
 */
#include "host/png_support.hpp"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace wtp1::test {

IndexedPng readIndexedPng(const std::filesystem::path& file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  IndexedPng out;
  // libpng reports errors by jumping back to this point with a nonzero result, so it has to be set
  // before the first read.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("bad PNG " + file.string());
  }
  png_init_io(png, in.get());
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.bitDepth = png_get_bit_depth(png, info);
  out.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int count = 0;
  // The colours are copied because the pointer leads into memory owned by libpng, freed below.
  // Without a palette chunk the list stays empty.
  if (png_get_PLTE(png, info, &palette, &count) != 0) {
    for (int i = 0; i < count; ++i)
      out.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
  }
  // With 8 bits a pixel and one channel this equals the width, which IndexedPng::at relies on.
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  out.pixels.resize(rowBytes * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    png_read_row(png, out.pixels.data() + rowBytes * static_cast<std::size_t>(y), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

}  // namespace wtp1::test

#include "host/capture.hpp"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "host/capture_text.hpp"

namespace wtp1::host {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

void throwPngError(png_structp png, png_const_charp message) {
  (void)png;
  throw CaptureError(std::string("PNG: ") + message);
}

class PngWriter {
 public:
  PngWriter() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, throwPngError, nullptr);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (png_ == nullptr || info_ == nullptr) throw CaptureError("PNG: out of memory");
  }
  ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  png_structp png() { return png_; }
  png_infop info() { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

std::size_t paletteSize(const platform::VideoFrame& frame) {
  return frame.textMode ? 16 : 256;
}

}  // namespace

void writeIndexedPng(const std::filesystem::path& file, const platform::VideoFrame& frame) {
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
  if (!out) throw CaptureError("cannot write the capture '" + file.string() + "'");
  PngWriter writer;
  png_init_io(writer.png(), out.get());
  png_set_IHDR(writer.png(), writer.info(), static_cast<png_uint_32>(frame.width),
               static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(paletteSize(frame));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]};
  }
  png_set_PLTE(writer.png(), writer.info(), palette.data(), static_cast<int>(palette.size()));
  png_write_info(writer.png(), writer.info());
  for (int y = 0; y < frame.height; ++y) {
    const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
    png_write_row(writer.png(), frame.pixels.data() + row);
  }
  png_write_end(writer.png(), nullptr);
  if (std::fflush(out.get()) != 0)
    throw CaptureError("cannot write the capture '" + file.string() + "'");
}

void writeCapture(const std::filesystem::path& dir, const std::string& name,
                  const platform::VideoFrame& frame) {
  writeIndexedPng(dir / (name + ".png"), frame);
  if (!frame.textMode) return;
  std::ofstream text(dir / (name + ".txt"), std::ios::binary);
  text << captureText(frame);
  if (!text)
    throw CaptureError("cannot write the capture '" + (dir / (name + ".txt")).string() + "'");
}

void prepareCaptureFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const auto probe = dir / ".wtp1-capture-probe";
  std::ofstream test(probe);
  const bool writable = static_cast<bool>(test);
  test.close();
  std::filesystem::remove(probe, ec);
  if (!writable) throw CaptureError("the capture folder '" + dir.string() + "' cannot be written");
}

}  // namespace wtp1::host

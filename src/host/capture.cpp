/*
 * Writes a video frame as a palette PNG, with a text file beside it when the frame is in text
 * mode. Each file goes through a ReplacingFile that is committed only after its contents are
 * written. A libpng error, a missing stream and a failed commit all surface as CaptureError.
 */
#include "host/capture.hpp"

#include <png.h>

#include <cstdio>
#include <vector>

#include "host/capture_text.hpp"
#include "host/replacing_file.hpp"
#include "platform/echoed_text.hpp"

namespace wtp1::host {

namespace {

// libpng requires that its error handler not return. The exception unwinds through the library's
// calls, so writePng needs no setjmp.
void throwPngError(png_structp png, png_const_charp message) {
  (void)png;
  throw CaptureError(std::string("PNG: ") + message);
}

// Ties the two libpng structs to a scope, so they are released when a write throws halfway.
// Copying is deleted because two owners would destroy the same structs twice.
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

// Text modes store 16 colours and the others 256; the count sizes the PNG palette, so a pixel
// value must stay below it.
std::size_t paletteSize(const platform::VideoFrame& frame) {
  return frame.textMode ? 16 : 256;
}

CaptureError writeFailure(const std::filesystem::path& file) {
  return CaptureError("cannot write the capture " + platform::echoedPath(file.string()));
}

void writePng(std::FILE* out, const platform::VideoFrame& frame) {
  PngWriter writer;
  png_init_io(writer.png(), out);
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
    // Pixels are one byte each, in rows packed without padding: at width 320, row 2 starts at
    // offset 640.
    const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
    png_write_row(writer.png(), frame.pixels.data() + row);
  }
  png_write_end(writer.png(), nullptr);
}

void writeText(const std::filesystem::path& file, const std::string& text) {
  ReplacingFile out(file);
  if (out.stream() == nullptr) throw writeFailure(file);
  std::fwrite(text.data(), 1, text.size(), out.stream());
  if (!out.commit()) throw writeFailure(file);
}

}  // namespace

void writeIndexedPng(const std::filesystem::path& file, const platform::VideoFrame& frame) {
  ReplacingFile out(file);
  if (out.stream() == nullptr) throw writeFailure(file);
  // If this throws, the commit below is never reached.
  writePng(out.stream(), frame);
  if (!out.commit()) throw writeFailure(file);
}

void writeCapture(const std::filesystem::path& dir, const std::string& name,
                  const platform::VideoFrame& frame) {
  writeIndexedPng(dir / (name + ".png"), frame);
  if (frame.textMode) writeText(dir / (name + ".txt"), captureText(frame));
}

void prepareCaptureFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  // The error code overload keeps a failure here from throwing; it is not examined, because the
  // probe decides whether the folder can be used.
  std::filesystem::create_directories(dir, ec);
  // A file of its own, dropped again: no name in the folder is touched, not even a link.
  const ReplacingFile probe(dir / "probe");
  if (probe.stream() == nullptr)
    throw CaptureError("the capture folder " + platform::echoedPath(dir.string()) +
                       " cannot be written");
}

}  // namespace wtp1::host

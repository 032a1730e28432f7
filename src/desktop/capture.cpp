/*
 * Encodes a frame as an indexed PNG, and in a text mode as text too, and puts each result on disk
 * through ReplacingFile. The PNG bytes are complete before their file is opened, so a frame the
 * encoder refuses touches nothing. Encoder and write failures both come out as CaptureError, the
 * one type a caller has to catch for them.
 */
#include "desktop/capture.hpp"

#include <span>
#include <string_view>

#include "host/capture_text.hpp"
#include "platform/echoed_text.hpp"
#include "platform/png_encoder.hpp"
#include "platform/replacing_file.hpp"

namespace wtp1::host {

namespace {

using platform::ReplacingFile;

// The PNG gets only this many leading palette entries, so a text mode pixel of 16 or more would
// have no colour.
std::size_t paletteSize(const platform::VideoFrame& frame) {
  return frame.textMode ? 16 : 256;
}

CaptureError writeFailure(const std::filesystem::path& file) {
  return CaptureError("cannot write the capture " + platform::echoedPath(file.string()));
}

std::vector<std::uint8_t> encodePng(const platform::VideoFrame& frame) {
  try {
    return platform::encodeIndexedPng(frame.width, frame.height, frame.pixels,
                                      std::span(frame.palette).first(paletteSize(frame)));
  } catch (const platform::PngError& error) {
    throw CaptureError(std::string("PNG: ") + error.what());
  }
}

template <typename Bytes>
void writeWhole(const std::filesystem::path& file, const Bytes& bytes) {
  ReplacingFile out(file);
  if (!out.isOpen()) throw writeFailure(file);
  // A failed write skips commit, so partial bytes never take the name.
  if (!out.write(bytes) || out.commit() != ReplacingFile::Commit::done) throw writeFailure(file);
}

}  // namespace

void writeIndexedPng(const std::filesystem::path& file, const platform::VideoFrame& frame) {
  const std::vector<std::uint8_t> png = encodePng(frame);
  writeWhole(file, std::span<const std::uint8_t>(png));
}

void writeCapture(const std::filesystem::path& dir, const std::string& name,
                  const platform::VideoFrame& frame) {
  writeIndexedPng(dir / (name + ".png"), frame);
  // The PNG is already in place here and stays if the text fails.
  if (frame.textMode) writeWhole(dir / (name + ".txt"), std::string_view(captureText(frame)));
}

void prepareCaptureFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  // The error code is not looked at, because the probe below decides.
  std::filesystem::create_directories(dir, ec);
  // A file of its own, dropped again: no name in the folder is touched, not even a link.
  const ReplacingFile probe(dir / "probe");
  if (!probe.isOpen())
    throw CaptureError("the capture folder " + platform::echoedPath(dir.string()) +
                       " cannot be written");
}

}  // namespace wtp1::host

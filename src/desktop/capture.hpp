#pragma once
// Screen captures of the headless host: what the screen shows, as the game drew it.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/vga.hpp"

namespace wtp1::host {

class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An 8-bit indexed PNG whose pixel values are the colour indexes and whose palette is the frame's.
void writeIndexedPng(const std::filesystem::path& file, const platform::VideoFrame& frame);

// DIR/NAME.png, and in a text mode DIR/NAME.txt with the characters in UTF-8, one line a row.
// Each is a new file in place of whatever had its name: a link there is replaced, never written
// through, and a file that cannot be written whole leaves the name as it was.
void writeCapture(const std::filesystem::path& dir, const std::string& name,
                  const platform::VideoFrame& frame);

// Makes sure captures can be written there; throws CaptureError with a clear message otherwise.
void prepareCaptureFolder(const std::filesystem::path& dir);

}  // namespace wtp1::host

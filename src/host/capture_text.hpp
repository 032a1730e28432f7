#pragma once
// The characters of a text-mode capture, as every front end's captures give them.
#include <string>

#include "platform/vga.hpp"

namespace wtp1::host {

// UTF-8, one line a text row ending in '\n', trailing blanks dropped; empty in graphics modes.
std::string captureText(const platform::VideoFrame& frame);

}  // namespace wtp1::host

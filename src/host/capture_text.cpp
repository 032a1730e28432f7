/*
 * Turns the rows of a text-mode frame into UTF-8 lines. Zero cells become blanks before the
 * trimming, so they vanish at the end of a row; an empty row still gives its '\n'.
 */
#include "host/capture_text.hpp"

#include <algorithm>

#include "platform/codepage.hpp"

namespace wtp1::host {

std::string captureText(const platform::VideoFrame& frame) {
  std::string text;
  if (!frame.textMode) return text;
  for (const std::string& row : frame.textRows) {
    std::string cells = row;
    std::replace(cells.begin(), cells.end(), '\0', ' ');  // an empty cell shows as a blank
    std::string line = platform::utf8FromCp437(cells);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + '\n';
  }
  return text;
}

}  // namespace wtp1::host

/*
 * Quotes outside text for messages: the two public functions choose what to keep by raw byte
 * counts, and only then does shown escape the pieces, so an escaped echo can be longer than the
 * limits.
 */
#include "platform/echoed_text.hpp"

#include <cstdio>

namespace wtp1::platform {

namespace {

bool isUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The nearest character start at or before `at`.
std::size_t characterStart(std::string_view text, std::size_t at) {
  // When byte 40 lies inside a character that starts at 39, this gives 39; at the text's end
  // nothing is read.
  while (at > 0 && at < text.size() && isUtf8Continuation(static_cast<unsigned char>(text[at])))
    --at;
  return at;
}

std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::string wholeLength(std::string_view text) {
  return " (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

std::string echoed(std::string_view text) {
  if (text.size() <= kEchoedBytes) return "'" + shown(text) + "'";
  const std::size_t cut = characterStart(text, kEchoedBytes);
  return "'" + shown(text.substr(0, cut)) + "...'" + wholeLength(text);
}

std::string echoedPath(std::string_view path) {
  if (path.size() <= kEchoedPathHead + kEchoedPathTail) return "'" + shown(path) + "'";
  const std::size_t headEnd = characterStart(path, kEchoedPathHead);
  // Past 200 bytes the tail starts at byte 81 or later, so head and tail cannot overlap; moving it
  // forward over continuation bytes only shortens it.
  std::size_t tailStart = path.size() - kEchoedPathTail;
  while (tailStart < path.size() && isUtf8Continuation(static_cast<unsigned char>(path[tailStart])))
    ++tailStart;
  return "'" + shown(path.substr(0, headEnd)) + "..." + shown(path.substr(tailStart)) + "'" +
         wholeLength(path);
}

}  // namespace wtp1::platform

#include "platform/echoed_text.hpp"

#include <cstdio>

namespace wtp1::platform {

namespace {

bool isUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

std::size_t cutPoint(std::string_view text) {
  if (text.size() <= kEchoedBytes) return text.size();
  std::size_t cut = kEchoedBytes;
  while (cut > 0 && isUtf8Continuation(static_cast<unsigned char>(text[cut]))) --cut;
  return cut;
}

}  // namespace

std::string echoed(std::string_view text) {
  const std::size_t cut = cutPoint(text);
  std::string out = "'";
  for (const char c : text.substr(0, cut)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  if (cut == text.size()) return out + "'";
  return out + "...' (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace wtp1::platform

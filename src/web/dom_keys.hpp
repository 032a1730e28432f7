#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace wtp1::web {

struct PcKey {
  std::uint8_t scanCode;
  bool extended;  // sent with the E0h prefix
};

// The key of a PC keyboard (set 1 make code) at the place of a browser key
// (KeyboardEvent.code, which names the place, not the character).
std::optional<PcKey> pcKeyFromDomCode(std::string_view code);

}  // namespace wtp1::web

#pragma once
#include <SDL.h>

#include <cstdint>
#include <optional>

namespace wtp1::host {

struct PcKey {
  std::uint8_t scanCode;
  bool extended;  // sent with the E0h prefix
};

// The key of a PC keyboard (set 1 make code) at the place of a host key.
std::optional<PcKey> pcKeyFromSdl(SDL_Scancode code);

}  // namespace wtp1::host

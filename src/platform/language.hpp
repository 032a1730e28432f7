#pragma once
// The language of the game's texts: the machine's setting, as a DOS machine had its country.
#include <cstdint>

namespace wtp1::platform {

enum class Language : std::uint8_t { german, english };

}  // namespace wtp1::platform

#pragma once
// One sound file of the game folder, made from its recipe.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "wavgen/sounds.hpp"

namespace wtp1::wavgen {

// What the driver can hold of one sound.
inline constexpr std::size_t kMaxSamples = 64'000;

struct Generated {
  std::vector<std::uint8_t> wav;
  bool spoken = false;  // false for a spoken sound that fell back to its stand-in
};

// The complete WAV file. A spoken sound is said by the synthesizer program when one is given
// and it works, otherwise the stand-in is made.
Generated generateSound(const SoundRecipe& recipe, const std::optional<std::string>& synthesizer,
                        const std::filesystem::path& workFolder);

}  // namespace wtp1::wavgen

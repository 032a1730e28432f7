#pragma once
// A drive of animations for the soak, made from the game's own: a list longer than a page, host
// names that need short aliases, damaged files and folders nested deeper than the search goes.
#include <cstdint>
#include <filesystem>

namespace wtp1::soak {

// `animations` is the game folder's ANIM folder; the damage differs with the seed.
void buildAnimationTree(const std::filesystem::path& root, const std::filesystem::path& animations,
                        std::uint64_t seed);

}  // namespace wtp1::soak

#pragma once
// The one file buffer of the game: an animation frame or a picture at a time.
#include <cstddef>

namespace wtp1::media {

inline constexpr std::size_t kWorkBufferBytes = 65'534;  // 32,767 words

}  // namespace wtp1::media

#pragma once
// The game folder's fourteen sound files (twelve, and two spoken ones in English) and how each
// is made.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace wtp1::wavgen {

// A phrase for espeak-ng: its voice, speed in words a minute and pitch (0..99).
struct Speech {
  std::string_view voice;
  std::string_view text;
  int wordsPerMinute;
  int pitch;
};

struct SoundRecipe {
  std::string_view file;
  std::optional<Speech> speech;
  // The sound itself, or for a spoken one its stand-in when the synthesizer fails.
  std::vector<float> (*synthesize)();
  double longestSeconds;  // a spoken phrase is said faster until it fits
};

const std::array<SoundRecipe, 14>& soundRecipes();

}  // namespace wtp1::wavgen

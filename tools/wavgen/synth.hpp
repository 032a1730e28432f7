#pragma once
// The synthesized sounds, at 11,025 samples a second, as levels of full scale 1.0.
#include <cstdint>
#include <vector>

namespace wtp1::wavgen {

std::vector<float> bloopSound();     // a bubble rising
std::vector<float> plopSound();      // a short click for every key
std::vector<float> dreitonSound();   // three rising chime tones
std::vector<float> explodeSound();   // a burst of falling noise with a thump
std::vector<float> applauseSound();  // many hands, about 2 s
std::vector<float> springSound();    // a spring's wobbling boing
std::vector<float> fanfareSound();   // a short brass fanfare
std::vector<float> buzzerSound();    // a low buzzer
std::vector<float> refusalSound();   // two falling buzzes, "uh-uh"

// A voice-like stand-in for a spoken phrase when no speech synthesizer is there: one voiced
// vowel per syllable, the pitch falling over the phrase.
std::vector<float> humSound(int syllables, double seconds);

}  // namespace wtp1::wavgen

/*
 * Holds the table that pairs each sound file with its phrase, if it has one, the function that
 * synthesizes it and its longest duration. The generator's main walks it from first to last, so
 * the order here is the order of writing.
 */
#include "wavgen/sounds.hpp"

#include "wavgen/synth.hpp"

namespace wtp1::wavgen {

const std::array<SoundRecipe, 14>& soundRecipes() {
  // Built on the first call and shared by reference afterwards. The lambdas capture nothing, which
  // is what lets them convert to the plain function pointer in SoundRecipe.
  static const std::array<SoundRecipe, 14> recipes = {{
      {"bloop.wav", std::nullopt, bloopSound, 0.5},
      {"plop.wav", std::nullopt, plopSound, 0.1},
      {"dreiton.wav", std::nullopt, dreitonSound, 1.0},
      {"explode.wav", std::nullopt, explodeSound, 2.0},
      {"beifall.wav", std::nullopt, applauseSound, 2.2},
      {"ohyeah.wav", Speech{"en-us", "Oh, yeah!", 140, 45}, [] { return humSound(2, 0.8); }, 1.5},
      {"feder.wav", std::nullopt, springSound, 1.0},
      {"okiedoke.wav", Speech{"en-us", "Okey dokey!", 160, 60}, [] { return humSound(4, 0.9); },
       1.5},
      // Played while the program ends, which waits 2 s for it.
      {"goodbye.wav", Speech{"de", "Tschüss, und auf Wiedersehen!", 125, 40},
       [] { return humSound(7, 1.8); }, 1.95},
      {"cromwell.wav", std::nullopt, fanfareSound, 1.2},
      {"out.wav", std::nullopt, buzzerSound, 1.0},
      {"auswahl.wav", Speech{"de", "Falsche Auswahl!", 150, 40}, refusalSound, 1.5},
      // The two spoken German ones in English, for a game played in English.
      {"goodb_en.wav", Speech{"en-us", "Goodbye, see you soon!", 125, 40},
       [] { return humSound(5, 1.8); }, 1.95},
      {"auswa_en.wav", Speech{"en-us", "Wrong choice!", 150, 40}, refusalSound, 1.5},
  }};
  return recipes;
}

}  // namespace wtp1::wavgen

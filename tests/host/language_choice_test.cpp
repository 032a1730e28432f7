/*
 * Checks the two ways to a language: languageFromLocale weighs the locale variables and always
 * settles on one, with German as the fallback, while languageNamed takes the option's value and
 * may yield nothing. Both are called directly with plain values, so the environment of the test
 * run plays no part.
 */
#include "host/language_choice.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace wtp1::host {
namespace {

using platform::Language;

TEST(LanguageChoiceTest, TheLocaleDecidesAsTheDesktopsConventionSays) {
  struct Case {
    LocaleVariables locale;
    Language expected;
  };
  const Language de = Language::german;
  const Language en = Language::english;
  // The four strings stand for LANGUAGE, LC_ALL, LC_MESSAGES and LANG. With "fr:it:en_GB:de" the
  // first two entries are passed over and en_GB counts as English, so the later de is not reached.
  const std::vector<Case> cases = {
      {{}, de},
      {{"", "", "", "en_US.UTF-8"}, en},
      {{"", "", "", "en"}, en},
      {{"", "", "", "EN_gb"}, en},
      {{"", "", "", "en_GB.UTF-8@euro"}, en},
      {{"", "", "", "de_DE.UTF-8"}, de},
      {{"", "", "", "C"}, de},
      {{"", "", "", "C.UTF-8"}, de},
      {{"", "", "", "POSIX"}, de},
      {{"", "", "", "fr_FR.UTF-8"}, de},      // a language the game lacks gets its own
      {{"", "", "", "eng"}, de},              // not English's code
      {{"", "", "de_AT", "en_US"}, de},       // LC_MESSAGES over LANG
      {{"", "en_US", "de_DE", "de_DE"}, en},  // LC_ALL over both
      {{"", "C", "en_US", "en_US"}, de},
      {{"en", "de_DE", "", ""}, en},  // LANGUAGE over them all
      {{"de:en", "en_US", "", ""}, de},
      {{"fr:it:en_GB:de", "de_DE", "", ""}, en},  // its first usable entry
      {{"fr:it", "", "", "en_US"}, en},           // none usable: the locale decides
      {{"fr", "", "", ""}, de},
      {{"::en", "", "", ""}, en},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(languageFromLocale(c.locale), c.expected)
        << "LANGUAGE=" << c.locale.language << " LC_ALL=" << c.locale.lcAll
        << " LC_MESSAGES=" << c.locale.lcMessages << " LANG=" << c.locale.lang;
  }
}

TEST(LanguageChoiceTest, OnlyTheGamesLanguagesHaveANameForTheOption) {
  EXPECT_EQ(languageNamed("de"), Language::german);
  EXPECT_EQ(languageNamed("en"), Language::english);
  // The option is stricter than the locale: upper case and a region, both fine there, are refused
  // here.
  for (const char* other : {"", "DE", "en_US", "fr", "english"}) {
    EXPECT_FALSE(languageNamed(other)) << other;
  }
}

}  // namespace
}  // namespace wtp1::host

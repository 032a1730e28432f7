#pragma once
// Which language the game speaks when --lang does not say: the desktop's locale.
#include <optional>
#include <string_view>

#include "platform/language.hpp"

namespace wtp1::host {

// The locale's variables as the environment holds them; unset is empty.
struct LocaleVariables {
  std::string_view language;  // LANGUAGE, a colon list of languages by preference
  std::string_view lcAll;
  std::string_view lcMessages;
  std::string_view lang;
};

// LANGUAGE's first entry that names a language of the game wins; else the first of LC_ALL,
// LC_MESSAGES and LANG that is set decides: English where it names English, German for every
// other (C, POSIX and languages the game does not have): German is the game's own language.
platform::Language languageFromLocale(const LocaleVariables& locale);
platform::Language languageFromEnvironment();
// "de" or "en" (--lang); nothing for any other.
std::optional<platform::Language> languageNamed(std::string_view code);

}  // namespace wtp1::host

/*
 * Turns locale settings into one of the two game languages. The environment is read in one place
 * and handed on as views, so the choice itself depends on its argument alone. LANGUAGE is searched
 * entry by entry, whereas the first of the other variables that is set settles the matter.
 */
#include "host/language_choice.hpp"

#include <cctype>
#include <cstdlib>
#include <string>

namespace wtp1::host {

using platform::Language;

namespace {

// The language part of a locale name: "en" of "en_GB.UTF-8@euro", in lower case.
std::string languagePart(std::string_view locale) {
  const std::size_t end = locale.find_first_of("_.@");
  std::string code(locale.substr(0, end));
  for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return code;
}

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view{} : std::string_view(value);
}

}  // namespace

std::optional<Language> languageNamed(std::string_view code) {
  if (code == "de") return Language::german;
  if (code == "en") return Language::english;
  return std::nullopt;
}

Language languageFromLocale(const LocaleVariables& locale) {
  // With "fr:en_GB:de", fr is skipped and en_GB gives English; an empty entry is passed over too.
  for (std::string_view rest = locale.language; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    if (const auto known = languageNamed(languagePart(rest.substr(0, colon)))) return *known;
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  for (const std::string_view name : {locale.lcAll, locale.lcMessages, locale.lang}) {
    // LC_ALL=C with LANG=en_US gives German, since LANG is then not reached.
    if (!name.empty()) return languagePart(name) == "en" ? Language::english : Language::german;
  }
  return Language::german;
}

Language languageFromEnvironment() {
  return languageFromLocale(
      {variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG")});
}

}  // namespace wtp1::host

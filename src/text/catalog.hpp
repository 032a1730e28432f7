#pragma once
// The game's texts in the player's language. The German text is each message's name: a screen
// asks for Msg{"Dein Name:"}, and a German text that the catalogs (po/) lack does not compile.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/language.hpp"

namespace wtp1::text {

inline constexpr std::size_t kTranslations = 1;  // the languages beside German: English

struct CatalogEntry {
  std::string_view german;
  std::array<std::string_view, kTranslations> translations;
  std::string_view field;  // where the text sits on screen (po/en.po's "#. field:")
};

}  // namespace wtp1::text

#include "catalog/catalog_entries.hpp"  // generated from po/ by tools/catalog

namespace wtp1::text {

inline constexpr std::span<const CatalogEntry> kCatalog{kCatalogEntries};

class Msg {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): the German text names its message
  consteval Msg(const char* german) : index_(indexOf(german)) {}
  constexpr std::size_t index() const { return index_; }

 private:
  static consteval std::size_t indexOf(std::string_view german) {
    for (std::size_t i = 0; i < std::size(kCatalogEntries); ++i) {
      if (kCatalogEntries[i].german == german) return i;
    }
    throw "this German text is not in po/en.po";  // not a constant: the call does not compile
  }
  std::size_t index_;
};

class Catalog {
 public:
  explicit Catalog(platform::Language language) : language_(language) {}

  platform::Language language() const { return language_; }
  // The message in the language, in UTF-8.
  std::string_view utf8(Msg msg) const;
  // The message as the screens print it: code page 437.
  std::string text(Msg msg) const;
  // The same with %1, %2, ... replaced by the values (code page 437 already), in the order the
  // language puts them.
  std::string format(Msg msg, std::initializer_list<std::string_view> values) const;

 private:
  platform::Language language_;
};

// %1, %2, ... of a pattern replaced by the values; a number with no value stays as it is.
std::string substitute(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace wtp1::text

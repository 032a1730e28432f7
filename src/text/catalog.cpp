/*
 * Looks a message up by its index, converts it from UTF-8 to code page 437 and only then fills in
 * the values, which are in that code page already.
 */
#include "text/catalog.hpp"

#include "platform/codepage.hpp"

namespace wtp1::text {

std::string_view Catalog::utf8(Msg msg) const {
  const CatalogEntry& entry = kCatalog[msg.index()];
  if (language_ == platform::Language::german) return entry.german;
  return entry.translations[0];
}

std::string Catalog::text(Msg msg) const {
  return platform::cp437FromUtf8(utf8(msg));
}

std::string Catalog::format(Msg msg, std::initializer_list<std::string_view> values) const {
  return substitute(text(msg), values);
}

std::string substitute(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool placeholder = pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
                             pattern[i + 1] <= '9';
    // values.size() marks an ordinary character. With two values %2 gives n = 1 and is replaced,
    // while %3 gives n = 2 and is copied as it stands.
    const auto n = placeholder ? static_cast<std::size_t>(pattern[i + 1] - '1') : values.size();
    if (n < values.size()) {
      out += *(values.begin() + n);
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace wtp1::text

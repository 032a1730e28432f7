#include "platform/dos_names.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/codepage.hpp"

namespace wtp1::platform {

namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kAliasBaseLength = 6;
constexpr std::string_view kSpecialCharacters = "!#$%&'()-@^_`{}~";

// Stands for a character that code page 437 lacks; no DOS name holds it.
constexpr char kNoForm = '\0';

char upper(char c) {
  return static_cast<char>(cp437UpperCase(static_cast<std::uint8_t>(c)));
}

bool isWildcard(char c) {
  return c == '*' || c == '?';
}

// DOS keeps bytes above 127 in names: they are the national letters and signs of its code page.
bool isNameCharacter(char c) {
  return isDosNameCharacter(c) || static_cast<unsigned char>(c) >= 0x80;
}

// A host name in UTF-8 as DOS would hold it: in code page 437, upper case. Only a character's
// own byte counts, no look-alike, so that two host names never meet by accident.
std::string dosCharacters(std::string_view hostName) {
  std::string out;
  out.reserve(hostName.size());
  for (std::size_t pos = 0; pos < hostName.size();) {
    const char32_t character = decodeUtf8At(hostName, pos);
    const std::optional<std::uint8_t> code = cp437FromUnicode(character);
    const bool exact = code && unicodeFromCp437(*code) == character;
    out.push_back(exact ? upper(static_cast<char>(*code)) : kNoForm);
  }
  return out;
}

// Fills one field of the directory form; false when the text holds a character DOS refuses.
bool fillField(std::string_view text, std::span<char> field, bool allowWildcards) {
  std::size_t pos = 0;
  bool starred = false;
  for (const char c : text) {
    if (isWildcard(c) ? !allowWildcards : !isNameCharacter(c)) return false;
    if (starred) continue;
    if (c == '*') {
      std::fill(field.begin() + static_cast<std::ptrdiff_t>(pos), field.end(), '?');
      starred = true;
    } else if (pos < field.size()) {
      field[pos++] = upper(c);
    }
  }
  return true;
}

std::string trimmedField(std::span<const char> field) {
  std::string_view text(field.data(), field.size());
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

std::string validCharacters(std::string_view text, std::size_t limit) {
  std::string out;
  for (const char c : text) {
    if (out.size() == limit) break;
    if (isNameCharacter(c)) out.push_back(c);
  }
  return out;
}

struct AliasParts {
  std::string base;
  std::string extension;
};

// Of the DOS characters of a host name: leading dots go, the last dot starts the extension, every
// character DOS refuses or code page 437 lacks is dropped.
AliasParts aliasParts(std::string_view dosName) {
  dosName.remove_prefix(std::min(dosName.find_first_not_of('.'), dosName.size()));
  const auto dot = dosName.rfind('.');
  if (dot == std::string_view::npos) return {validCharacters(dosName, kAliasBaseLength), {}};
  return {validCharacters(dosName.substr(0, dot), kAliasBaseLength),
          validCharacters(dosName.substr(dot + 1), kExtensionLength)};
}

std::string aliasName(const AliasParts& parts, int number) {
  const std::string digits = std::to_string(number);
  const std::size_t room = kBaseLength - 1 - std::min(digits.size(), kBaseLength - 1);
  std::string name = parts.base.substr(0, std::min(parts.base.size(), room)) + "~" + digits;
  if (!parts.extension.empty()) name += "." + parts.extension;
  return name;
}

// Whether the DOS characters of a host name make an 8.3 name.
bool isShortDosName(std::string_view dosName) {
  const auto dot = dosName.find('.');
  const std::string_view base = dosName.substr(0, dot);
  if (base.empty() || base.size() > kBaseLength) return false;
  if (dot != std::string_view::npos) {
    const std::string_view extension = dosName.substr(dot + 1);
    if (extension.empty() || extension.size() > kExtensionLength) return false;
    if (!std::all_of(extension.begin(), extension.end(), isNameCharacter)) return false;
  }
  return std::all_of(base.begin(), base.end(), isNameCharacter);
}

}  // namespace

bool isDosNameCharacter(char c) {
  const bool letterOrDigit =
      (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  return letterOrDigit || kSpecialCharacters.find(c) != std::string_view::npos;
}

std::optional<FcbName> FcbName::parse(std::string_view component, bool allowWildcards) {
  const auto dot = component.find('.');
  const std::string_view base = component.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
  if (base.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
  FcbName name;
  name.chars_.fill(' ');
  const std::span<char> chars(name.chars_);
  if (!fillField(base, chars.first(kBaseLength), allowWildcards) ||
      !fillField(extension, chars.last(kExtensionLength), allowWildcards)) {
    return std::nullopt;
  }
  return name;
}

bool FcbName::matches(const FcbName& mask) const {
  for (std::size_t i = 0; i < chars_.size(); ++i) {
    if (mask.chars_[i] != '?' && mask.chars_[i] != chars_[i]) return false;
  }
  return true;
}

std::string FcbName::toString() const {
  const std::span<const char> chars(chars_);
  std::string name = trimmedField(chars.first(kBaseLength));
  const std::string extension = trimmedField(chars.last(kExtensionLength));
  if (!extension.empty()) name += "." + extension;
  return name;
}

bool isShortName(std::string_view hostName) {
  return isShortDosName(dosCharacters(hostName));
}

std::string hostNameOf(std::string_view dosName) {
  std::string lower(dosName);
  for (char& c : lower) c = static_cast<char>(cp437LowerCase(static_cast<std::uint8_t>(c)));
  return utf8FromCp437(lower);
}

std::vector<std::string> assignShortNames(std::span<const ShortNameRequest> entries) {
  std::vector<std::string> names(entries.size());
  std::unordered_set<std::string> taken;
  const auto claim = [&](std::size_t i, std::string name) {
    if (taken.insert(name).second) names[i] = std::move(name);
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].fixedDosName.empty()) claim(i, std::string(entries[i].fixedDosName));
  }
  std::vector<std::string> dosForms(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    dosForms[i] = dosCharacters(entries[i].hostName);
    if (names[i].empty() && isShortDosName(dosForms[i])) claim(i, dosForms[i]);
  }
  // Numbers for one base and extension only grow, so a folder of many long names stays linear.
  std::unordered_map<std::string, int> nextNumber;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!names[i].empty()) continue;
    const AliasParts parts = aliasParts(dosForms[i]);
    int& number = nextNumber.try_emplace(parts.base + "." + parts.extension, 1).first->second;
    while (names[i].empty()) claim(i, aliasName(parts, number++));
  }
  return names;
}

}  // namespace wtp1::platform

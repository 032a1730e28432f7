#include "platform/dos_names.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace wtp1::platform {

namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kAliasBaseLength = 6;
constexpr std::string_view kSpecialCharacters = "!#$%&'()-@^_`{}~";

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return upper(c); });
  return out;
}

bool isWildcard(char c) {
  return c == '*' || c == '?';
}

// DOS keeps bytes above 127 in names (they are national letters in its code page); no name made
// from a host name holds one, so such a component is well-formed but never found.
bool isInputNameCharacter(char c) {
  return isDosNameCharacter(c) || static_cast<unsigned char>(c) >= 0x80;
}

// Fills one field of the directory form; false when the text holds a character DOS refuses.
bool fillField(std::string_view text, std::span<char> field, bool allowWildcards) {
  std::size_t pos = 0;
  bool starred = false;
  for (const char c : text) {
    if (isWildcard(c) ? !allowWildcards : !isInputNameCharacter(c)) return false;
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
    if (isDosNameCharacter(c)) out.push_back(upper(c));
  }
  return out;
}

struct AliasParts {
  std::string base;
  std::string extension;
};

// Leading dots go, the last dot starts the extension, every character DOS refuses is dropped.
AliasParts aliasParts(std::string_view hostName) {
  hostName.remove_prefix(std::min(hostName.find_first_not_of('.'), hostName.size()));
  const auto dot = hostName.rfind('.');
  if (dot == std::string_view::npos) return {validCharacters(hostName, kAliasBaseLength), {}};
  return {validCharacters(hostName.substr(0, dot), kAliasBaseLength),
          validCharacters(hostName.substr(dot + 1), kExtensionLength)};
}

std::string aliasName(const AliasParts& parts, int number) {
  const std::string digits = std::to_string(number);
  const std::size_t room = kBaseLength - 1 - std::min(digits.size(), kBaseLength - 1);
  std::string name = parts.base.substr(0, std::min(parts.base.size(), room)) + "~" + digits;
  if (!parts.extension.empty()) name += "." + parts.extension;
  return name;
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

bool FcbName::hasWildcards() const {
  return std::find(chars_.begin(), chars_.end(), '?') != chars_.end();
}

std::string FcbName::toString() const {
  const std::span<const char> chars(chars_);
  std::string name = trimmedField(chars.first(kBaseLength));
  const std::string extension = trimmedField(chars.last(kExtensionLength));
  if (!extension.empty()) name += "." + extension;
  return name;
}

bool isShortName(std::string_view hostName) {
  const auto dot = hostName.find('.');
  const std::string_view base = hostName.substr(0, dot);
  if (base.empty() || base.size() > kBaseLength) return false;
  if (dot != std::string_view::npos) {
    const std::string_view extension = hostName.substr(dot + 1);
    if (extension.empty() || extension.size() > kExtensionLength) return false;
    if (!std::all_of(extension.begin(), extension.end(), isDosNameCharacter)) return false;
  }
  return std::all_of(base.begin(), base.end(), isDosNameCharacter);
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
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (names[i].empty() && isShortName(entries[i].hostName)) claim(i, upper(entries[i].hostName));
  }
  // Numbers for one base and extension only grow, so a folder of many long names stays linear.
  std::unordered_map<std::string, int> nextNumber;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!names[i].empty()) continue;
    const AliasParts parts = aliasParts(entries[i].hostName);
    int& number = nextNumber.try_emplace(parts.base + "." + parts.extension, 1).first->second;
    while (names[i].empty()) claim(i, aliasName(parts, number++));
  }
  return names;
}

}  // namespace wtp1::platform

#pragma once
// DOS file names: the 8.3 form, wildcard masks and the short aliases that stand for host names
// DOS could not store.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wtp1::platform {

// A name in the 11-character form of a DOS directory entry: 8 characters of base and 3 of
// extension, padded with spaces, upper case. In a mask '?' stands for any character, the
// padding included, which is why "A?.FLI" also matches "A.FLI" and "*.*" matches "README".
class FcbName {
 public:
  // A component of a DOS path in code page 437, as DOS parses it: letters are upper-cased (the
  // national ones too, ä as Ä), a base longer than 8 or an extension longer than 3 is cut, '*'
  // fills the rest of its field with '?'.
  // nullopt for a bad file name: no base, a second dot, a character DOS does not allow, or
  // (unless allowWildcards) a '*' or '?'.
  static std::optional<FcbName> parse(std::string_view component, bool allowWildcards);

  bool matches(const FcbName& mask) const;
  // "BASE.EXT", or "BASE" without an extension.
  std::string toString() const;
  friend bool operator==(const FcbName&, const FcbName&) = default;

 private:
  std::array<char, 11> chars_{};
};

// The characters below 128 that DOS allows in a file name: letters, digits and some signs. The
// bytes from 128 up, the national letters and signs of code page 437, it allows as well.
bool isDosNameCharacter(char c);

// Whether a host name (UTF-8) already is a DOS 8.3 name apart from letter case, once its
// characters are taken in code page 437 ("bloop.wav" and "über.fli" are, "longname.fli",
// ".profile", "a b.fli", "a.b.c" and a name with a character code page 437 lacks are not).
bool isShortName(std::string_view hostName);

// The host name (UTF-8) of a new entry that DOS names so, in lower case: "ÜBER.DAT" gives
// "über.dat", which shows as "ÜBER.DAT" again.
std::string hostNameOf(std::string_view dosName);

struct ShortNameRequest {
  std::string_view hostName;
  std::string_view fixedDosName = {};  // claims this name before every other entry
};

// The DOS names of the entries of one folder, given sorted by host name. A host name counts in
// its characters of code page 437, upper-cased as DOS does. Fixed names claim first, then every
// valid 8.3 host name its upper-cased self (the first in host order wins a clash), and then every
// other entry an alias "BASE~N.EXT" made of up to 6 valid characters of its base, the lowest free
// number and up to 3 valid characters of its last extension (characters code page 437 lacks are
// left out). Equal input gives equal output, so the names stay put while the folder does not
// change.
std::vector<std::string> assignShortNames(std::span<const ShortNameRequest> entries);

}  // namespace wtp1::platform

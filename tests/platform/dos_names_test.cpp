#include "platform/dos_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace wtp1::platform {
namespace {

TEST(DosNamesTest, ComponentsParseAsDosParsesThem) {
  struct Case {
    const char* component;
    bool wildcards;
    const char* expected;  // nullptr: bad file name
  };
  const Case cases[] = {
      {"bloop.wav", false, "BLOOP.WAV"},
      {"README", false, "README"},
      {"abc.", false, "ABC"},
      {"LONGNAME1.FLI", false, "LONGNAME.FLI"},  // cut to 8.3
      {"a.fliX", false, "A.FLI"},
      {"~1.FLI", false, "~1.FLI"},
      {"A*.FLI", true, "A???????.FLI"},
      {"*.*", true, "????????.???"},
      {"*", true, "????????"},
      {"A*B.F?", true, "A???????.F?"},  // after '*' DOS ignores the rest of the field
      {"A*.FLI", false, nullptr},
      {"A?", false, nullptr},
      {"", false, nullptr},
      {".fli", false, nullptr},
      {"a.b.c", false, nullptr},
      {"*.*.*", true, nullptr},
      {"a b", false, nullptr},
      {"a:b", false, nullptr},
      {"a+b", false, nullptr},
      {"a\"b", false, nullptr},
      {"a|b", false, nullptr},
      {"a<b", false, nullptr},
      {"a\x01", false, nullptr},
      // Code page 437 letters are upper-cased as DOS does; the others stay as they are.
      {"\201ber.fli", false, "\232BER.FLI"},
      {"\204\224\202\206\221\244\207", false, "\216\231\220\217\222\245\200"},
      {"stra\341e", false, "STRA\341E"},
      {"voil\205", false, "VOIL\205"},
  };
  for (const Case& c : cases) {
    const std::optional<FcbName> name = FcbName::parse(c.component, c.wildcards);
    if (c.expected == nullptr) {
      EXPECT_FALSE(name.has_value()) << c.component;
    } else {
      ASSERT_TRUE(name.has_value()) << c.component;
      EXPECT_EQ(name->toString(), c.expected) << c.component;
    }
  }
  EXPECT_FALSE(FcbName::parse(std::string_view("a\0b", 3), false).has_value());  // a NUL inside
}

TEST(DosNamesTest, MasksMatchWithClassicDosSemantics) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "README", true},
      {"*.*", "A.FLI", true},
      {"*", "README", true},
      {"*", "A.FLI", false},
      {"*.FLI", "KATZE.FLI", true},
      {"*.fli", "KATZE.FLI", true},
      {"*.FLI", "KATZE.FLX", false},
      {"*.FLI", "KATZE", false},
      {"*.F*", "KATZE.FLI", true},
      {"*.F", "KATZE.FLI", false},
      {"A?.FLI", "A.FLI", true},
      {"A?.FLI", "AB.FLI", true},
      {"A?.FLI", "ABC.FLI", false},
      {"?", "A", true},
      {"?", "AB", false},
      {"hitliste.dat", "HITLISTE.DAT", true},
      {"hitliste.dat", "HITLISTE.DA", false},
      {"A*B.FLI", "AXYZ.FLI", true},
      {"WTP1.EXE", "WTP1.EXE", true},
      {"LONGNA~1.*", "LONGNA~1.FLI", true},
  };
  for (const Case& c : cases) {
    const FcbName mask = *FcbName::parse(c.mask, true);
    const FcbName name = *FcbName::parse(c.name, false);
    EXPECT_EQ(name.matches(mask), c.matches) << c.mask << " against " << c.name;
  }
}

TEST(DosNamesTest, ShortNamesAreRecognisedApartFromCase) {
  struct Case {
    const char* hostName;
    bool isShort;
  };
  const Case cases[] = {
      {"bloop.wav", true},
      {"HITLISTE.DAT", true},
      {"README", true},
      {"a", true},
      {"Mix~1.F_L", true},
      {"longnamed.fli", false},
      {"abcdefghi", false},
      {"a.fliX", false},
      {"a.", false},
      {".profile", false},
      {"a.b.c", false},
      {"a b.fli", false},
      {"m\303\274de.fli", true},  // UTF-8 host names count in code page 437 characters
      {"\303\274berlang.fli", true},
      {"\303\274berlange.fli", false},
      {"\346\227\245.fli", false},  // a character code page 437 lacks
      {"\374ber.fli", false},       // no UTF-8
      {"a+b", false},
      {"wtp1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isShortName(c.hostName), c.isShort) << c.hostName;
}

TEST(DosNamesTest, FoldersGetShortNamesAndStableAliases) {
  struct Case {
    std::vector<ShortNameRequest> sortedEntries;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{{"bloop.wav"}}, {"BLOOP.WAV"}},
      {{{"longnamed.fli"}}, {"LONGNA~1.FLI"}},
      {{{"longname1.fli"}, {"longname2.fli"}}, {"LONGNA~1.FLI", "LONGNA~2.FLI"}},
      {{{"A.FLI"}, {"a.fli"}}, {"A.FLI", "A~1.FLI"}},  // the later host name yields
      {{{".hidden"}}, {"HIDDEN~1"}},
      {{{".config.json"}}, {"CONFIG~1.JSO"}},
      {{{"a b.fli"}}, {"AB~1.FLI"}},
      {{{"archive.tar.gz"}}, {"ARCHIV~1.GZ"}},
      // Host names in UTF-8 are DOS names in code page 437, upper-cased as DOS does.
      {{{"\303\204pfel"}}, {"\216PFEL"}},
      {{{"m\303\274de.fli"}}, {"M\232DE.FLI"}},
      {{{"\303\274ber.fli"}}, {"\232BER.FLI"}},
      {{{"\303\244\303\266\303\274\303\251\303\245\303\246\303\261\303\247"}},
       {"\216\231\232\220\217\222\245\200"}},
      {{{"stra\303\237e.fli"}}, {"STRA\341E.FLI"}},
      {{{"voil\303\240.fli"}}, {"VOIL\205.FLI"}},  // no upper case in code page 437
      {{{"\303\234ber.fli"}, {"\303\274ber.fli"}}, {"\232BER.FLI", "\232BER~1.FLI"}},
      {{{"\303\274berlanger name.fli"}}, {"\232BERLA~1.FLI"}},
      // Aliases only where a name has no such form; what DOS allows of it, umlauts too, makes
      // the alias.
      {{{"m\303\274 de.fli"}}, {"M\232DE~1.FLI"}},
      {{{"\346\227\245.fli"}}, {"~1.FLI"}},
      {{{"\346\227\245x.fli"}}, {"X~1.FLI"}},
      {{{"\374ber.fli"}}, {"BER~1.FLI"}},
      {{{"caf\342\202\254.fli"}}, {"CAF~1.FLI"}},  // the euro sign
      // A valid name keeps itself even when an alias sorting earlier would want it.
      {{{"longnamed.fli"}, {"longna~1.fli"}}, {"LONGNA~2.FLI", "LONGNA~1.FLI"}},
      {{{"LONGNA~1.FLI"}, {"longnamed.fli"}}, {"LONGNA~1.FLI", "LONGNA~2.FLI"}},
      // The executable's name is claimed first; a host file of that name yields.
      {{{"WTP1.EXE"}, {"wtp1", "WTP1.EXE"}}, {"WTP1~1.EXE", "WTP1.EXE"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(assignShortNames(c.sortedEntries), c.expected) << c.sortedEntries[0].hostName;
  }
}

TEST(DosNamesTest, ManyLongNamesGetDistinctValidAliases) {
  std::vector<std::string> hostNames;
  for (int i = 0; i < 120; ++i)
    hostNames.push_back("animation_" + std::to_string(1000 + i) + ".fli");
  hostNames.push_back("ANIMAT~1.FLI");  // an 8.3 name in the way of the first alias
  std::sort(hostNames.begin(), hostNames.end());
  std::vector<ShortNameRequest> requests;
  for (const std::string& name : hostNames) requests.push_back({name});

  const std::vector<std::string> names = assignShortNames(requests);
  const std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size());
  for (const std::string& name : names) EXPECT_TRUE(isShortName(name)) << name;
  EXPECT_TRUE(distinct.count("ANIMA~10.FLI"));  // the base shrinks as the number grows
  EXPECT_TRUE(distinct.count("ANIM~100.FLI"));
  EXPECT_EQ(names, assignShortNames(requests));  // the same folder, the same names
}

}  // namespace
}  // namespace wtp1::platform

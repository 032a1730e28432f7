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
      {"m\303\274de.fli", false},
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
      {{{"m\303\274de.fli"}}, {"MDE~1.FLI"}},
      {{{"\346\227\245.fli"}}, {"~1.FLI"}},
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

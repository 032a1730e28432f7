/*
 * Exercises Dos, a file layer that takes DOS paths and works on host folders, against a small host
 * tree made anew for each test. The fixture builds the tree, then a Dos with C: on the game folder
 * and D: on a folder of odd names and links. Tests compare listings, contents and error numbers
 * with what lies on the host. Where cases could leave handles or a changed current folder behind,
 * or need another configuration, the test makes a Dos of its own. dosErrorOf turns a raised error
 * into its number, and 0 stands for none.
 */
#include "platform/dos.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dos_support.hpp"

namespace wtp1::platform {
namespace {

using dostest::dosErrorOf;
using dostest::hostContents;
using dostest::readWhole;
using dostest::writeWhole;
namespace fs = std::filesystem;

// Drive C: is the game folder, drive D: a folder of animations and oddities beside it.
class DosTest : public ::testing::Test {
 protected:
  DosTest() {
    tree.file("game/wtp1", "program");
    tree.file("game/hitliste.dat", "old");
    tree.file("game/anim/katze.fli", "katze");
    // The names cover a case each: capitals that sort before small letters, no extension, nine
    // letters that do not fit into eight, and a leading dot, which makes an entry hidden. Each
    // file holds its own name, so a read tells which host file was opened.
    for (const char* name : {"alpha.fli", "Beta.FLI", "ZETA.FLI", "readme", "notes.txt",
                             "longnamed.fli", ".hidden.fli"}) {
      tree.file(std::string("d/list/") + name, name);
    }
    tree.file("d/list/sub/deep.txt", "deep");
    tree.folder("d/list/sub.fli");
    tree.folder("d/list/.git");
    // Two names that differ only in case, which needs a host file system that tells them apart. In
    // DOS one of them has to go by an alias.
    tree.file("d/clash/A.FLI", "upper");
    tree.file("d/clash/a.fli", "lower");
    tree.folder("d/long folder name");
    tree.file("outside/secret.txt", "secret");
    tree.link("d/out", tree.path("outside"));
    tree.link("d/leak.txt", tree.path("outside/secret.txt"));
    tree.link("d/link", "list");
    tree.link("d/inside.txt", "list/readme");
    tree.link("d/dangling", tree.path("nowhere"));
    dos_.emplace(config());
  }

  DosConfig config() const {
    DosConfig c;
    c.drives = {{'C', tree.path("game")}, {'D', tree.path("d")}};
    c.gameFolder = tree.path("game");
    c.saveFolder = tree.path("save");
    return c;
  }

  Dos& dos() { return *dos_; }

  std::vector<std::string> listing(std::string_view mask, std::uint8_t attributes) {
    return dostest::listAll(dos(), mask, attributes);
  }

  test::TempFolder tree{"wtp1-dos", test::TempFolder::Start::Empty};
  std::optional<Dos> dos_;
};

using Names = std::vector<std::string>;

TEST_F(DosTest, FindListsMatchingEntriesInHostNameOrder) {
  // The masks without a drive or folder near the end of the table rely on this current drive and
  // folder.
  dos().selectDrive('d');
  dos().changeFolder("D:\\LIST");
  struct Case {
    const char* mask;
    std::uint8_t attributes;
    Names expected;
  };
  // The order is that of the host names' bytes: .git, .hidden.fli, Beta.FLI, ZETA.FLI, alpha.fli.
  // Attributes of 0 leave out folders, Directory adds them and Hidden adds dot names. "*.*" also
  // takes README, which has no extension, while "*" takes just such names. Each ? stands for at
  // most one character, so five of them match BETA and SUB but not LONGNA~1, which has eight.
  const Case cases[] = {
      {"D:\\LIST\\*.FLI",
       attr::Directory,
       {"BETA.FLI", "ZETA.FLI", "ALPHA.FLI", "LONGNA~1.FLI", "SUB.FLI"}},
      {"D:\\LIST\\*.FLI", 0, {"BETA.FLI", "ZETA.FLI", "ALPHA.FLI", "LONGNA~1.FLI"}},
      {"D:\\LIST\\*.*",
       attr::Directory,
       {"BETA.FLI", "ZETA.FLI", "ALPHA.FLI", "LONGNA~1.FLI", "NOTES.TXT", "README", "SUB",
        "SUB.FLI"}},
      {"D:\\LIST\\*.*",
       attr::Directory | attr::Hidden,
       {"GIT~1", "HIDDEN~1.FLI", "BETA.FLI", "ZETA.FLI", "ALPHA.FLI", "LONGNA~1.FLI", "NOTES.TXT",
        "README", "SUB", "SUB.FLI"}},
      {"D:\\LIST\\*.*",
       attr::Hidden,
       {"HIDDEN~1.FLI", "BETA.FLI", "ZETA.FLI", "ALPHA.FLI", "LONGNA~1.FLI", "NOTES.TXT",
        "README"}},
      {"D:\\LIST\\*", attr::Directory, {"README", "SUB"}},
      {"D:\\LIST\\?????.FLI", attr::Directory, {"BETA.FLI", "ZETA.FLI", "ALPHA.FLI", "SUB.FLI"}},
      {"d:/list/alpha.fli", attr::Directory, {"ALPHA.FLI"}},
      {"D:\\LIST\\LONGNA~1.FLI", attr::Directory, {"LONGNA~1.FLI"}},
      {"D:\\LIST\\*.XYZ", attr::Directory, {}},
      {"D:\\LIST\\*.*", attr::Volume, {}},
      {"D:\\LIST\\.", attr::Directory, {}},  // "." and ".." are never listed
      {"D:\\LIST\\SUB\\..", attr::Directory, {}},
      {"*.TXT", attr::Directory, {"NOTES.TXT"}},  // the current folder of the current drive
      {"D:*.TXT", attr::Directory, {"NOTES.TXT"}},
      {"SUB\\*.*", attr::Directory, {"DEEP.TXT"}},
      {"..\\LIST\\SUB\\DEEP.TXT", attr::Directory, {"DEEP.TXT"}},
      {"\\*.*", attr::Directory, {"CLASH", "INSIDE.TXT", "LINK", "LIST", "LONGFO~1"}},
      {"D:\\CLASH\\*.FLI", attr::Directory, {"A.FLI", "A~1.FLI"}},
      {"C:\\*.*", attr::Directory, {"ANIM", "HITLISTE.DAT", "WTP1.EXE"}},
      {"C:\\wtp1.exe", attr::Directory, {"WTP1.EXE"}},
  };
  for (const Case& c : cases) EXPECT_EQ(listing(c.mask, c.attributes), c.expected) << c.mask;
}

TEST_F(DosTest, ListingsAndAliasesAreStableAcrossListingsAndInstances) {
  const Names first = listing("D:\\*.*", attr::Directory | attr::Hidden);
  EXPECT_EQ(listing("D:\\*.*", attr::Directory | attr::Hidden), first);
  // A second Dos works the aliases out for itself. They have to come out the same, or a name such
  // as LONGFO~1 noted in one run could lead to another folder in the next.
  Dos again(config());
  EXPECT_EQ(dostest::listAll(again, "D:\\*.*", attr::Directory | attr::Hidden), first);
}

TEST_F(DosTest, OneListingAtATimeAndTheAttributeQueryLeavesItAlone) {
  // A Dos holds one search, which findNext carries on. attributes looks up a path without touching
  // it, so the next name is still ZETA.FLI.
  EXPECT_EQ(dos().findFirst("D:\\LIST\\*.FLI"), "BETA.FLI");
  EXPECT_EQ(dos().attributes("D:\\LIST\\SUB"), attr::Directory);
  EXPECT_EQ(dos().findNext(), "ZETA.FLI");

  EXPECT_EQ(dos().findFirst("D:\\LIST\\*.TXT"), "NOTES.TXT");  // ends the *.FLI listing
  EXPECT_EQ(dos().findNext(), std::nullopt);
  EXPECT_EQ(dos().findNext(), std::nullopt);

  EXPECT_EQ(dos().findFirst("D:\\LIST\\*.FLI"), "BETA.FLI");
  EXPECT_EQ(dosErrorOf([&] { dos().findFirst("D:\\NOPE\\*.*"); }), 76);
  EXPECT_EQ(dos().findNext(), std::nullopt);  // a failed find-first ends it too
  EXPECT_EQ(dos().findFirst("D:\\LIST\\*.NIX"), std::nullopt);
  EXPECT_EQ(dos().findNext(), std::nullopt);
}

TEST_F(DosTest, AttributeBytes) {
  struct Case {
    const char* path;
    int expected;  // attribute byte, or the negated DOS error
  };
  // A missing last name gives 53, while a missing folder on the way, or a file used as one, gives
  // 76. A wildcard is a bad name here, 64, and a letter without a drive gives 71.
  const Case cases[] = {
      {"D:\\LIST\\SUB", attr::Directory},
      {"D:\\LIST\\SUB.FLI", attr::Directory},
      {"D:\\LIST\\README", attr::Archive},
      {"d:/list/notes.txt", attr::Archive},
      {"D:\\LIST\\HIDDEN~1.FLI", attr::Archive | attr::Hidden},
      {"D:\\LIST\\GIT~1", attr::Directory | attr::Hidden},
      {"D:\\", attr::Directory},
      {"D:\\LIST\\.", attr::Directory},
      {"C:\\WTP1.EXE", attr::Archive},
      {"C:\\wtp1.exe", attr::Archive},
      {"C:\\ANIM", attr::Directory},
      {"D:\\LIST\\MISSING", -53},
      {"D:\\NOPE\\X", -76},
      {"D:\\LIST\\README\\X", -76},
      {"D:\\LIST\\*.FLI", -64},
      {"Q:\\X", -71},
  };
  for (const Case& c : cases) {
    int got = 0;
    const int error = dosErrorOf([&] { got = dos().attributes(c.path); });
    // Folds both outcomes into one number: an attribute byte stays positive and error 53 becomes
    // -53. dosErrorOf gives 0 when nothing was raised, and got then holds the answer.
    EXPECT_EQ(error ? -error : got, c.expected) << c.path;
  }
}

// Permission bits mean nothing to root, whose access(W_OK) always succeeds.
bool runsAsRoot() {
  return ::geteuid() == 0;
}

TEST_F(DosTest, ReadOnlyFilesShowTheBitAndRefuseWritingButFoldersNever) {
  ::chmod(tree.path("d/list/sub").c_str(), 0555);
  EXPECT_EQ(dos().attributes("D:\\LIST\\SUB"), attr::Directory);
  ::chmod(tree.path("d/list/sub").c_str(), 0755);
  // The owner's write bit decides, so root, who writes any file, is refused too.
  ::chmod(tree.path("d/list/readme").c_str(), 0444);
  EXPECT_EQ(dos().attributes("D:\\LIST\\README"), attr::Archive | attr::ReadOnly);
  EXPECT_EQ(dosErrorOf([&] { dos().open("D:\\LIST\\README", OpenMode::Write); }), 70);
  EXPECT_EQ(dosErrorOf([&] { dos().create("D:\\LIST\\README"); }), 70);
  EXPECT_EQ(dosErrorOf([&] { dos().rename("D:\\LIST\\BETA.FLI", "D:\\LIST\\README"); }), 70)
      << "a rename replaces no read-only file";
  EXPECT_EQ(readWhole(dos(), "D:\\LIST\\README"), "readme");
  // BETA.FLI can still be read after the refused rename, and README still has its own contents, so
  // nothing was moved.
  EXPECT_EQ(readWhole(dos(), "D:\\LIST\\BETA.FLI"), "Beta.FLI");
}

TEST_F(DosTest, NamesAndAliasesOpenTheirHostFiles) {
  struct Case {
    const char* path;
    const char* contents;
  };
  // In CLASH, A.FLI comes first in host order and keeps the plain name, so a.fli becomes A~1.FLI.
  // The parts . and .. are worked out within the path, a slash counts as a backslash and a doubled
  // one as a single.
  const Case cases[] = {
      {"D:\\LIST\\LONGNA~1.FLI", "longnamed.fli"},
      {"D:\\LIST\\HIDDEN~1.FLI", ".hidden.fli"},
      {"D:\\LIST\\BETA.FLI", "Beta.FLI"},
      {"d:\\list\\beta.fli", "Beta.FLI"},
      {"D:\\CLASH\\A.FLI", "upper"},
      {"D:\\CLASH\\A~1.FLI", "lower"},
      {"D:\\LIST\\SUB\\..\\.\\README", "readme"},
      {"D:\\LONGFO~1\\..\\LIST\\README", "readme"},
      {"D:/LIST//README", "readme"},
      {"C:\\ANIM\\KATZE.FLI", "katze"},
      {"C:\\WTP1.EXE", "program"},
  };
  for (const Case& c : cases) EXPECT_EQ(readWhole(dos(), c.path), c.contents) << c.path;
}

// Host names in UTF-8 show in code page 437, so a DOS name with umlauts leads back to its host
// file, and a new file gets its name in UTF-8.
TEST_F(DosTest, UmlautsInHostNamesShowInCodePage437AndLeadBack) {
  // The octal escapes on the host side are UTF-8, two bytes a letter: \303\204 is Ä, \303\274 is ü
  // and \303\237 is ß. On the DOS side they are single bytes of code page 437: \216 is Ä, \232 is
  // Ü and \341 is ß.
  tree.file("d/\303\204pfel/\303\274ber.fli", "ueber");
  tree.file("d/\303\204pfel/stra\303\237e.fli", "strasse");
  EXPECT_EQ(listing("D:\\*.*", attr::Directory),
            (Names{"CLASH", "INSIDE.TXT", "LINK", "LIST", "LONGFO~1", "\216PFEL"}));
  EXPECT_EQ(listing("D:\\\216PFEL\\*.FLI", 0), (Names{"STRA\341E.FLI", "\232BER.FLI"}));
  struct Case {
    const char* path;
    const char* contents;
  };
  // \204 and \201 are the small ä and ü of code page 437. They must fold to the capitals \216 and
  // \232 just as a does to A, or a path typed in small letters would find nothing.
  for (const Case& c : {Case{"D:\\\216PFEL\\\232BER.FLI", "ueber"},
                        Case{"d:\\\204pfel\\\201ber.fli", "ueber"},  // as typed in lower case
                        Case{"D:\\\216PFEL\\STRA\341E.FLI", "strasse"}}) {
    EXPECT_EQ(readWhole(dos(), c.path), c.contents) << c.path;
  }
  dos().changeFolder("D:\\\204PFEL");
  EXPECT_EQ(dos().currentFolder('D'), "D:\\\216PFEL");
  EXPECT_EQ(dos().dosPathOf(tree.path("d/\303\204pfel")), "D:\\\216PFEL");

  // \231 is a capital Ö. A new file gets a name in small letters, so the host sees öl.dat in
  // UTF-8, and \224, the small ö, finds it again.
  writeWhole(dos(), "D:\\\216PFEL\\\231L.DAT", "oil");
  EXPECT_EQ(hostContents(tree.path("d/\303\204pfel/\303\266l.dat")), "oil");
  EXPECT_EQ(readWhole(dos(), "D:\\\216PFEL\\\224l.dat"), "oil");
}

TEST_F(DosTest, FailuresRaiseTheGamesErrorNumbers) {
  struct Case {
    const char* what;
    std::function<void(Dos&)> call;
    int expected;
  };
  // A missing last name gives 53, a missing folder on the way 76. 64 is a malformed path or a seek
  // before the start, 71 a letter without a drive, 75 a folder where a file is wanted or a handle
  // opened for the other direction, 74 a rename to another drive, and 52 a number that is no open
  // file.
  const Case cases[] = {
      {"open a missing file", [](Dos& d) { d.open("D:\\LIST\\MISSING.FLI", OpenMode::Read); }, 53},
      {"open in a missing folder", [](Dos& d) { d.open("D:\\NOPE\\A.FLI", OpenMode::Read); }, 76},
      {"open through a file", [](Dos& d) { d.open("D:\\LIST\\README\\A", OpenMode::Read); }, 76},
      {"open a folder", [](Dos& d) { d.open("D:\\LIST\\SUB", OpenMode::Read); }, 75},
      {"open with a wildcard", [](Dos& d) { d.open("D:\\LIST\\A*.FLI", OpenMode::Read); }, 64},
      {"open an empty path", [](Dos& d) { d.open("", OpenMode::Read); }, 64},
      {"open a folder path", [](Dos& d) { d.open("D:\\LIST\\", OpenMode::Read); }, 64},
      {"two dots", [](Dos& d) { d.open("D:\\LIST\\A.B.C", OpenMode::Read); }, 64},
      {"control character",
       [](Dos& d) {
         // The literal is split because a hex escape runs on as long as hex digits follow: written
         // in one, \x01AD would be a single escape and not the character 1 followed by AD.
         d.open(
             "D:\\LIST\\RE\x01"
             "AD",
             OpenMode::Read);
       },
       64},
      {"bad drive part", [](Dos& d) { d.open("1:\\README", OpenMode::Read); }, 64},
      {"a cut name that matches nothing",
       [](Dos& d) { d.open("D:\\LIST\\LONGNAME1.FLI", OpenMode::Read); }, 53},
      {"open on a letter without a drive", [](Dos& d) { d.open("Q:\\X", OpenMode::Read); }, 71},
      {"change to a letter without a drive", [](Dos& d) { d.changeFolder("Q:\\"); }, 71},
      {"change to a missing folder", [](Dos& d) { d.changeFolder("D:\\NOPE"); }, 76},
      {"change to a file", [](Dos& d) { d.changeFolder("D:\\LIST\\README"); }, 76},
      {"change to an empty path", [](Dos& d) { d.changeFolder(""); }, 64},
      {"folder of a letter without a drive", [](Dos& d) { d.currentFolder('Q'); }, 71},
      {"find in a missing folder", [](Dos& d) { d.findFirst("D:\\NOPE\\*.*"); }, 76},
      {"find on a letter without a drive", [](Dos& d) { d.findFirst("Q:\\*.*"); }, 71},
      {"find without a name", [](Dos& d) { d.findFirst("D:\\LIST\\"); }, 64},
      {"above the root", [](Dos& d) { d.open("D:\\..\\outside\\secret.txt", OpenMode::Read); }, 76},
      {"change above the root", [](Dos& d) { d.changeFolder("D:\\LIST\\..\\.."); }, 76},
      {"create in a missing folder", [](Dos& d) { d.create("D:\\NOPE\\NEW.DAT"); }, 76},
      {"create over a folder", [](Dos& d) { d.create("D:\\LIST\\SUB"); }, 75},
      {"create a bad name", [](Dos& d) { d.create("D:\\LIST\\A?.DAT"); }, 64},
      {"remove a missing file", [](Dos& d) { d.remove("D:\\LIST\\MISSING"); }, 53},
      {"remove a folder", [](Dos& d) { d.remove("D:\\LIST\\SUB"); }, 75},
      {"rename a missing file", [](Dos& d) { d.rename("D:\\LIST\\MISSING", "D:\\LIST\\X"); }, 53},
      {"rename across drives", [](Dos& d) { d.rename("D:\\LIST\\README", "C:\\README"); }, 74},
      {"rename onto a folder", [](Dos& d) { d.rename("D:\\LIST\\README", "D:\\LIST\\SUB"); }, 75},
      {"rename into a missing folder",
       [](Dos& d) { d.rename("D:\\LIST\\README", "D:\\NOPE\\README"); }, 76},
      {"read a bad handle",
       [](Dos& d) {
         std::array<std::uint8_t, 4> b{};
         d.read(99, b);
       },
       52},
      {"write a standard handle", [](Dos& d) { d.write(1, std::array<std::uint8_t, 1>{}); }, 52},
      {"seek a bad handle", [](Dos& d) { d.seek(5, 0, SeekOrigin::Start); }, 52},
      {"close a bad handle", [](Dos& d) { d.close(-3); }, 52},
      {"close the lowest int", [](Dos& d) { d.close(std::numeric_limits<int>::min()); }, 52},
      {"close twice",
       [](Dos& d) {
         const int h = d.open("D:\\LIST\\README", OpenMode::Read);
         d.close(h);
         d.close(h);
       },
       52},
      {"read a write handle",
       [](Dos& d) {
         std::array<std::uint8_t, 4> b{};
         d.read(d.open("D:\\LIST\\README", OpenMode::Write), b);
       },
       75},
      {"write a read handle",
       [](Dos& d) {
         d.write(d.open("D:\\LIST\\README", OpenMode::Read), std::array<std::uint8_t, 1>{});
       },
       75},
      {"seek before the start",
       [](Dos& d) { d.seek(d.open("D:\\LIST\\README", OpenMode::Read), -1, SeekOrigin::Start); },
       64},
  };
  for (const Case& c : cases) {
    // Cases leave handles open, so each gets a Dos of its own whose destructor closes them. It
    // also makes 5 a bad handle in the seek case, since the first file opened would get that
    // number. The host tree is shared by all the cases.
    Dos fresh(config());
    EXPECT_EQ(dosErrorOf([&] { c.call(fresh); }), c.expected) << c.what;
  }
}

TEST_F(DosTest, CurrentFolderStrings) {
  struct Case {
    const char* change;
    const char* expected;  // nullptr: the change is refused with a bad file name
  };
  const Case cases[] = {
      {"D:\\", "D:\\"},
      {"D:\\LIST", "D:\\LIST"},
      {"d:/list/sub", "D:\\LIST\\SUB"},
      {"D:\\LIST\\SUB\\..", "D:\\LIST"},
      {"D:\\LIST\\.\\SUB\\", "D:\\LIST\\SUB"},
      {"D:\\long folder name", nullptr},  // only its alias names it: DOS has no spaces
      {"D:\\LONGFO~1", "D:\\LONGFO~1"},
      {"D:\\LINK", "D:\\LINK"},
      {"D:SUB", "D:\\LIST\\SUB"},  // relative to D:'s current folder, D:\LIST
      {"D:", "D:\\LIST"},
  };
  for (const Case& c : cases) {
    Dos fresh(config());
    // Starting in D:\LIST gives D:SUB and D: a meaning: a path with a letter but no backslash
    // after it goes on from that drive's own current folder.
    fresh.changeFolder("D:\\LIST");
    const int error = dosErrorOf([&] { fresh.changeFolder(c.change); });
    if (c.expected == nullptr) {
      EXPECT_EQ(error, 64) << c.change;
    } else {
      EXPECT_EQ(error, 0) << c.change;
      EXPECT_EQ(fresh.currentFolder('D'), c.expected) << c.change;
    }
  }
}

TEST_F(DosTest, ChangingAnotherDrivesFolderKeepsTheCurrentDrive) {
  EXPECT_EQ(dos().currentDrive(), 'C');
  EXPECT_EQ(dos().currentFolder(), "C:\\");
  // Each drive has a current folder of its own. This sets the one of D: while C: stays current, so
  // the plain ANIM below is looked for on C:, and after selectDrive *.TXT is looked for in
  // D:\LIST\SUB.
  dos().changeFolder("D:\\LIST\\SUB");
  EXPECT_EQ(dos().currentDrive(), 'C');
  EXPECT_EQ(dos().currentFolder(), "C:\\");
  EXPECT_EQ(dos().currentFolder('d'), "D:\\LIST\\SUB");
  dos().changeFolder("ANIM");
  EXPECT_EQ(dos().currentFolder(), "C:\\ANIM");
  dos().selectDrive('d');
  EXPECT_EQ(dos().currentDrive(), 'D');
  EXPECT_EQ(dos().findFirst("*.TXT"), "DEEP.TXT");
}

TEST_F(DosTest, SelectingALetterWithoutADriveFailsOnlyAtTheNextAccess) {
  // selectDrive takes Q, and below even '?', without complaint; the missing drive shows as 71 once
  // a path depends on it. A path with its own letter, such as C:\*.DAT, still works.
  dos().selectDrive('Q');
  EXPECT_EQ(dos().currentDrive(), 'Q');
  EXPECT_EQ(dosErrorOf([&] { dos().findFirst("*.*"); }), 71);
  EXPECT_EQ(dosErrorOf([&] { dos().currentFolder(); }), 71);
  EXPECT_EQ(dos().findFirst("C:\\*.DAT"), "HITLISTE.DAT");
  dos().selectDrive('?');
  EXPECT_EQ(dosErrorOf([&] { dos().open("README", OpenMode::Read); }), 71);
}

TEST_F(DosTest, PathsStayInsideTheirDrive) {
  // Hidden is asked for as well, to show that links out and dangling links are left out altogether
  // and not just marked hidden.
  EXPECT_EQ(listing("D:\\*.*", attr::Directory | attr::Hidden),
            (Names{"CLASH", "INSIDE.TXT", "LINK", "LIST", "LONGFO~1"}));  // no OUT, LEAK.TXT
  // To the game a link out is not there: 53 where it is the last name of the path, 76 where it is
  // a folder on the way.
  EXPECT_EQ(dosErrorOf([&] { dos().attributes("D:\\OUT"); }), 53);
  EXPECT_EQ(dosErrorOf([&] { dos().open("D:\\OUT\\SECRET.TXT", OpenMode::Read); }), 76);
  EXPECT_EQ(dosErrorOf([&] { dos().open("D:\\LEAK.TXT", OpenMode::Read); }), 53);
  EXPECT_EQ(dosErrorOf([&] { dos().open("D:\\DANGLING", OpenMode::Read); }), 53);
  EXPECT_EQ(dosErrorOf([&] { dos().changeFolder("D:\\OUT"); }), 76);
  // A host path is read as a DOS path: the leading slash means the root of the current drive, C:,
  // which has no folder ETC.
  EXPECT_EQ(dosErrorOf([&] { dos().open("/etc/passwd", OpenMode::Read); }), 76);
  EXPECT_EQ(
      dosErrorOf([&] { dos().open(tree.path("outside/secret.txt").string(), OpenMode::Read); }),
      76);
  // Creating the name of a hidden link out must not write through it.
  EXPECT_EQ(dosErrorOf([&] { dos().create("D:\\LEAK.TXT"); }), 70);
  EXPECT_EQ(dosErrorOf([&] { dos().rename("D:\\LIST\\README", "D:\\LEAK.TXT"); }), 70);
  EXPECT_EQ(hostContents(tree.path("outside/secret.txt")), "secret");
  EXPECT_FALSE(dos().dosPathOf(tree.path("outside")).has_value());
  EXPECT_FALSE(dos().dosPathOf(tree.path("d/out")).has_value());
}

TEST_F(DosTest, LinksInsideTheDriveWork) {
  EXPECT_EQ(dos().attributes("D:\\LINK"), attr::Directory);
  EXPECT_EQ(readWhole(dos(), "D:\\LINK\\SUB\\DEEP.TXT"), "deep");
  EXPECT_EQ(readWhole(dos(), "D:\\INSIDE.TXT"), "readme");
  EXPECT_EQ(dos().findFirst("D:\\LINK\\*.TXT"), "NOTES.TXT");
  // The new file goes into the folder that the link names, so the host finds it in d/list.
  writeWhole(dos(), "D:\\LINK\\NEW.TXT", "through the link");
  EXPECT_EQ(hostContents(tree.path("d/list/new.txt")), "through the link");
  // A link renamed onto its own target would leave a link to itself where the file was.
  dos().rename("D:\\INSIDE.TXT", "D:\\LIST\\README");
  EXPECT_EQ(readWhole(dos(), "D:\\LIST\\README"), "readme");
}

// Links are followed one name at a time from the drive's folder, as the host would follow them,
// but never above that folder, not even on a way back into it.
TEST_F(DosTest, LinksAreFollowedBelowTheDrivesFolderOnly) {
  tree.link("d/list/again.txt", "../inside.txt");
  tree.link("d/list/deeper", "sub");
  tree.link("d/absolute.txt", tree.path("d/list/readme"));
  // Climbs above the drive's folder and comes back into it. The way counts and not just the place
  // where it ends, so this is treated as not there.
  tree.link("d/around.txt", "../d/list/readme");
  tree.link("d/loop", "loop");
  tree.link("dlink", tree.path("d"));
  // Names the drive's folder through dlink. That is the path F: is given below but not D:, so the
  // same link works on F: and is not there on D:. Its name has more than eight letters and shows
  // as AS-CON~1.TXT.
  tree.link("d/as-configured.txt", tree.path("dlink/list/readme"));
  DosConfig c = config();
  c.drives['F'] = tree.path("dlink");  // the same folder, named through a link
  Dos fresh(c);
  struct Case {
    const char* path;
    const char* contents;  // nullptr: not there (53)
  };
  const Case cases[] = {
      {"D:\\LIST\\AGAIN.TXT", "readme"},       // a link to a link
      {"D:\\LIST\\DEEPER\\DEEP.TXT", "deep"},  // a folder link
      {"D:\\ABSOLUTE.TXT", "readme"},          // an absolute link naming the drive's folder
      {"F:\\AS-CON~1.TXT", "readme"},          // ... as the drive was given
      {"D:\\AS-CON~1.TXT", nullptr},           // ... by a name the drive was not given
      {"D:\\AROUND.TXT", nullptr},
      {"D:\\LOOP", nullptr},
  };
  for (const Case& k : cases) {
    std::string text;
    const int error = dosErrorOf([&] { text = readWhole(fresh, k.path); });
    if (k.contents == nullptr) {
      EXPECT_EQ(error, 53) << k.path;
    } else {
      EXPECT_EQ(error, 0) << k.path;
      EXPECT_EQ(text, k.contents) << k.path;
    }
  }
}

// A folder link back onto a folder on its own way would show the tree again inside itself, ten
// levels deep, and the folder search would go round it: such a folder is not entered. A link
// to elsewhere in the drive is, also through an absolute host path naming the drive's folder.
TEST_F(DosTest, AFolderLinkBackOntoItsOwnWayIsNotEntered) {
  tree.link("d/circle", ".");
  tree.link("d/list/up", "..");
  tree.link("d/list/self", tree.path("d/list"));
  // home leads back to list, which D:\LIST\SUB\HOME has already passed through, so it is refused;
  // across leads from list to sub, which is not on its own way, and is entered.
  tree.link("d/list/sub/home", tree.path("d/list"));
  tree.link("d/list/across", tree.path("d/list/sub"));
  Dos fresh(config());
  struct Case {
    const char* folder;
    int error;  // 0: entered
  };
  const Case cases[] = {
      {"D:\\CIRCLE", 76},          {"D:\\LIST\\UP", 76},    {"D:\\LIST\\SELF", 76},
      {"D:\\LIST\\SUB\\HOME", 76}, {"D:\\LIST\\ACROSS", 0}, {"D:\\LIST\\SUB", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dosErrorOf([&] { fresh.changeFolder(c.folder); }), c.error) << c.folder;
    fresh.changeFolder("D:\\");
  }
  EXPECT_EQ(fresh.findFirst("D:\\LIST\\ACROSS\\*.TXT"), "DEEP.TXT");
  EXPECT_EQ(dosErrorOf([&] { fresh.findFirst("D:\\CIRCLE\\*.*"); }), 76);
}

TEST_F(DosTest, DosFormOfHostFolders) {
  // E: lies inside D:, so a host folder under d/list has two possible DOS forms. The lambda is
  // called on the spot to give the changed configuration to the constructor.
  Dos withNestedDrive([&] {
    DosConfig c = config();
    c.drives['E'] = tree.path("d/list");
    return c;
  }());
  struct Case {
    fs::path host;
    std::optional<std::string> expected;
  };
  // Just existing folders at or below a drive's root have a DOS form: a file, a missing path and
  // the root of the tree, which lies above all the drives, give nullopt. The path sub/../sub means
  // sub.
  const Case cases[] = {
      {tree.path("game"), "C:\\"},
      {tree.path("game/anim"), "C:\\ANIM"},
      {tree.path("d/long folder name"), "D:\\LONGFO~1"},
      {tree.path("d/list/sub"), "E:\\SUB"},  // the deepest root wins
      {tree.path("d/list/sub/../sub"), "E:\\SUB"},
      {tree.path("d/list/readme"), std::nullopt},
      {tree.path("missing"), std::nullopt},
      {tree.root(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(withNestedDrive.dosPathOf(c.host), c.expected) << c.host;
}

TEST_F(DosTest, ADriveWhoseFolderVanishedIsNotReady) {
  tree.folder("e");
  DosConfig c = config();
  c.drives['E'] = tree.path("e");
  Dos withE(c);
  withE.changeFolder("E:\\");
  // The folder goes after the constructor has run, which would refuse a missing one. From then on
  // the whole drive counts as not ready, 71, where a missing folder below a root gives 76.
  fs::remove(tree.path("e"));
  EXPECT_EQ(dosErrorOf([&] { withE.findFirst("E:\\*.*"); }), 71);
  EXPECT_EQ(dosErrorOf([&] { withE.changeFolder("E:\\"); }), 71);
  EXPECT_EQ(dosErrorOf([&] { withE.create("E:\\NEW.DAT"); }), 71);
}

TEST_F(DosTest, UnreadableFoldersAreDeniedAndUnreadableRootsNotReady) {
  if (runsAsRoot()) GTEST_SKIP() << "root reads any folder";
  tree.folder("e/locked");
  DosConfig c = config();
  c.drives['E'] = tree.path("e");
  Dos withE(c);
  ::chmod(tree.path("e/locked").c_str(), 0);
  EXPECT_EQ(dosErrorOf([&] { withE.findFirst("E:\\LOCKED\\*.*"); }), 70);
  ::chmod(tree.path("e/locked").c_str(), 0755);
  ::chmod(tree.path("e").c_str(), 0);
  // The same lack of rights gives 71 at a drive's root and 70 below it. locked got its mode back
  // before e was closed, because nothing below e can be reached once its search bit is gone.
  EXPECT_EQ(dosErrorOf([&] { withE.findFirst("E:\\*.*"); }), 71);
  ::chmod(tree.path("e").c_str(), 0755);
}

TEST_F(DosTest, ConfigurationIsChecked) {
  struct Case {
    const char* what;
    std::function<void(DosConfig&)> change;
  };
  // Each change spoils a good configuration in one place. WTP1GAME1 has nine letters before the
  // dot where DOS allows eight.
  const Case cases[] = {
      {"missing folder", [&](DosConfig& c) { c.drives['E'] = tree.path("missing"); }},
      {"a file as drive", [&](DosConfig& c) { c.drives['E'] = tree.path("game/wtp1"); }},
      {"not a letter", [&](DosConfig& c) { c.drives['1'] = tree.path("d"); }},
      {"bad executable name", [](DosConfig& c) { c.executableDosName = "WT*.EXE"; }},
      {"long executable name", [](DosConfig& c) { c.executableDosName = "WTP1GAME1.EXE"; }},
  };
  for (const Case& c : cases) {
    DosConfig bad = config();
    c.change(bad);
    EXPECT_THROW(Dos{bad}, std::invalid_argument) << c.what;
  }
  DosConfig lower = config();
  lower.drives.erase('D');
  lower.drives['d'] = tree.path("d");
  EXPECT_EQ(Dos(lower).findFirst("D:\\LIST\\README"), "README");
  DosConfig onlyGame = config();
  onlyGame.drives.clear();
  EXPECT_EQ(Dos(onlyGame).currentFolder(), "C:\\");  // C: is the game folder by default
}

TEST_F(DosTest, HandlesStartAtFiveAndAreReused) {
  const int a = dos().open("D:\\LIST\\README", OpenMode::Read);
  const int b = dos().open("D:\\LIST\\NOTES.TXT", OpenMode::Read);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  dos().close(a);
  EXPECT_EQ(dos().open("D:\\LIST\\SUB\\DEEP.TXT", OpenMode::Read), 5);
  std::array<std::uint8_t, 8> buffer{};
  ASSERT_EQ(dos().read(5, buffer), 4u);  // the reused number reads the new file
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "deep");

  std::vector<int> handles;
  // Handles 5 and 6 are open, so the loop fills 7 to 19, thirteen files, and ends with the first
  // open that fails. The ASSERT leaves the test should the layer not run out of handles.
  while (dosErrorOf([&] { handles.push_back(dos().open("D:\\LIST\\README", OpenMode::Read)); }) ==
         0) {
    ASSERT_LT(handles.size(), 100u);
  }
  EXPECT_EQ(dosErrorOf([&] { dos().create("D:\\LIST\\ONE.MOR"); }), 67);
  EXPECT_EQ(handles.back(), 19);
  dos().close(12);
  EXPECT_EQ(dos().open("D:\\LIST\\README", OpenMode::Read), 12);
}

TEST_F(DosTest, ReadsPastTheEndReturnFewerBytesAndSeeksReportThePosition) {
  const int h = dos().open("D:\\LIST\\README", OpenMode::Read);  // "readme", 6 bytes
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(dos().read(h, buffer), 4u);
  EXPECT_EQ(dos().read(h, buffer), 2u);
  EXPECT_EQ(dos().read(h, buffer), 0u);
  EXPECT_EQ(dos().read(h, buffer), 0u);
  struct Case {
    std::int32_t offset;
    SeekOrigin origin;
    std::uint32_t position;
  };
  // The cases run in this order on one handle, and the Current ones build on the case before: 4
  // and then +1 gives 5, 2 and then -2 gives 0. A position of 10 in a file of 6 bytes is allowed,
  // and a read there gives 0 bytes.
  const Case cases[] = {
      {0, SeekOrigin::End, 6},   {-2, SeekOrigin::End, 4},     {1, SeekOrigin::Current, 5},
      {2, SeekOrigin::Start, 2}, {-2, SeekOrigin::Current, 0}, {10, SeekOrigin::Start, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(dos().seek(h, c.offset, c.origin), c.position);
  EXPECT_EQ(dos().read(h, buffer), 0u);  // beyond the end
  dos().seek(h, 4, SeekOrigin::Start);
  ASSERT_EQ(dos().read(h, buffer), 2u);
  EXPECT_EQ(buffer[0], 'm');
}

TEST_F(DosTest, WrittenDataReadsBackThroughTheSameHandle) {
  const int h = dos().create("D:\\LIST\\NEW.DAT");
  const std::string text = "\"Anna\",42\r\n";
  EXPECT_EQ(dos().write(h, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
            text.size());
  EXPECT_EQ(dos().write(h, {}), 0u);
  EXPECT_EQ(dos().seek(h, 0, SeekOrigin::Start), 0u);
  std::array<std::uint8_t, 32> buffer{};
  // The 32-byte buffer is larger than the 11 bytes written, so a count of 11 also shows that
  // nothing was added. The host file keeps \r\n as it was written.
  ASSERT_EQ(dos().read(h, buffer), text.size());
  dos().close(h);
  EXPECT_EQ(hostContents(tree.path("d/list/new.dat")), text);  // new names go lower case
  EXPECT_EQ(dos().attributes("D:\\LIST\\NEW.DAT"), attr::Archive);

  writeWhole(dos(), "D:\\LIST\\new.dat", "again");  // create replaces
  EXPECT_EQ(hostContents(tree.path("d/list/new.dat")), "again");
  const int w = dos().open("D:\\LIST\\NEW.DAT", OpenMode::Write);  // open keeps the contents
  dos().write(w, std::array<std::uint8_t, 1>{'A'});
  dos().close(w);
  EXPECT_EQ(hostContents(tree.path("d/list/new.dat")), "Again");
  dos().remove("D:\\LIST\\NEW.DAT");
  EXPECT_EQ(dos().findFirst("D:\\LIST\\NEW.DAT"), std::nullopt);
}

TEST_F(DosTest, CreateOfAnAliasWritesTheHostFileItStandsFor) {
  // A~1.FLI stands for a.fli. Were the alias taken as a new name, a file a~1.fli would appear
  // beside the two and a.fli would stay as it was.
  writeWhole(dos(), "D:\\CLASH\\A~1.FLI", "new lower");
  EXPECT_EQ(hostContents(tree.path("d/clash/a.fli")), "new lower");
  EXPECT_EQ(hostContents(tree.path("d/clash/A.FLI")), "upper");
  dos().rename("D:\\CLASH\\A~1.FLI", "D:\\CLASH\\B.FLI");
  EXPECT_EQ(listing("D:\\CLASH\\*.*", 0), (Names{"A.FLI", "B.FLI"}));
  EXPECT_EQ(readWhole(dos(), "D:\\CLASH\\B.FLI"), "new lower");
}

TEST_F(DosTest, ChangesBehindTheGamesBackShowInTheNextListing) {
  dostest::ShiftedClock clock;
  DosConfig c = config();
  c.hostSeconds = clock.function();
  Dos cached(c);
  const auto names = [&cached](std::string_view mask) { return dostest::listAll(cached, mask); };
  // Ageing the folder and putting the clock an hour ahead makes the folder count as long
  // unchanged, so its listing is kept. The additions below then meet a kept listing and not a
  // fresh one.
  dostest::ageFolder(tree.path("d/list/sub"));
  *clock.shift = 3600;
  EXPECT_EQ(names("D:\\LIST\\SUB\\*.*"), (Names{"DEEP.TXT"}));  // now kept
  *clock.shift = 0;
  tree.file("d/list/sub/added.txt", "x");
  tree.file("d/list/sub/deep_too_long.txt", "x");
  // Adding the files has changed the folder's modification time, so the kept listing must give way
  // to a new one. In host order deep.txt comes before deep_too_long.txt, because a dot sorts
  // before an underscore.
  EXPECT_EQ(names("D:\\LIST\\SUB\\*.*"), (Names{"ADDED.TXT", "DEEP.TXT", "DEEP_T~1.TXT"}));
  EXPECT_EQ(readWhole(cached, "D:\\LIST\\SUB\\DEEP_T~1.TXT"), "x");
  fs::remove(tree.path("d/list/sub/deep.txt"));
  EXPECT_EQ(names("D:\\LIST\\SUB\\*.*"), (Names{"ADDED.TXT", "DEEP_T~1.TXT"}));
  EXPECT_EQ(dosErrorOf([&] { cached.open("D:\\LIST\\SUB\\DEEP.TXT", OpenMode::Read); }), 53);
}

std::size_t openDescriptors() {
  // The count includes the descriptor that the directory iterator itself holds. It is there each
  // time, so two counts can be compared.
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The layer holds its drives' folders open as well; files are what the game opened.
std::size_t openFiles() {
  std::size_t files = 0;
  std::error_code ec;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
    // The entry is followed to what the descriptor has open. A folder, pipe or terminal counts 0,
    // and so does an entry that cannot be looked up, since ec takes the error.
    files += fs::is_regular_file(fd.path(), ec) ? 1 : 0;
  }
  return files;
}

TEST_F(DosTest, TheDestructorClosesEveryFile) {
  const std::size_t before = openDescriptors();
  const std::size_t filesBefore = openFiles();
  {
    Dos local(config());
    // The handles are dropped on purpose: closing them is left to the destructor.
    local.open("D:\\LIST\\README", OpenMode::Read);
    local.create("D:\\LIST\\NEW.DAT");
    local.open("C:\\HITLISTE.DAT", OpenMode::ReadWrite);
    EXPECT_EQ(openFiles(), filesBefore + 3);
  }
  // Compares all descriptors and not just files, so the drive folders the layer held open must be
  // closed as well.
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace wtp1::platform

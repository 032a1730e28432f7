// The save folder laid over the game folder, so that what the game writes survives rebuilds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dos_support.hpp"
#include "platform/dos.hpp"

namespace wtp1::platform {
namespace {

using dostest::dosErrorOf;
using dostest::hostContents;
using dostest::readWhole;
using dostest::writeWhole;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Every test starts with a fresh host tree in which the game folder alone holds files. Calls go
// through DOS paths on dos_, and save() and game() then show on the host which of the two folders
// was touched.
class DosOverlayTest : public ::testing::Test {
 protected:
  // The game folder has to be there before dos_ is built, since a configuration that names a
  // missing drive folder is refused.
  DosOverlayTest() {
    tree.file("game/wtp1", "program");
    tree.file("game/hitliste.dat", "old");
    tree.file("game/bloop.wav", "bloop");
    tree.file("game/anim/katze.fli", "katze");
    dos_.emplace(config());
  }

  // The save folder and its parents do not exist yet.
  DosConfig config(fs::path saveFolder = {}) const {
    DosConfig c;
    c.drives = {{'C', tree.path("game")}, {'D', tree.root()}};
    c.gameFolder = tree.path("game");
    c.saveFolder = saveFolder.empty() ? save() : saveFolder;
    return c;
  }
  fs::path save() const { return tree.path("state/wtp1"); }
  fs::path game(std::string_view name) const { return tree.path("game") / name; }

  Dos& dos() { return *dos_; }

  Names listing(std::string_view mask) { return dostest::listAll(dos(), mask); }

  test::TempFolder tree{"wtp1-dos", test::TempFolder::Start::Empty};
  // Optional, so that a test can put a differently configured Dos in its place with emplace, which
  // destroys the old one first. Declared after tree, it is also destroyed before it.
  std::optional<Dos> dos_;
};

TEST_F(DosOverlayTest, ReadsFallBackToTheGameFolderWithoutMakingTheSaveFolder) {
  EXPECT_EQ(readWhole(dos(), "C:\\HITLISTE.DAT"), "old");
  EXPECT_EQ(listing("C:\\*.*"), (Names{"ANIM", "BLOOP.WAV", "HITLISTE.DAT", "WTP1.EXE"}));
  EXPECT_EQ(dos().attributes("C:\\WTP1.EXE"), attr::Archive);
  EXPECT_FALSE(fs::exists(save()));
}

TEST_F(DosOverlayTest, CreateWritesTheSaveFolderAndShadowsTheGameFile) {
  writeWhole(dos(), "C:\\HITLISTE.DAT", "new");
  EXPECT_EQ(hostContents(save() / "hitliste.dat"), "new");
  EXPECT_EQ(hostContents(game("hitliste.dat")), "old");
  EXPECT_EQ(readWhole(dos(), "C:\\HITLISTE.DAT"), "new");
  EXPECT_EQ(dos().hostPathOf("C:\\HITLISTE.DAT"), save() / "hitliste.dat");

  writeWhole(dos(), "C:\\TEMP.DAT", "t");
  EXPECT_EQ(hostContents(save() / "temp.dat"), "t");
  EXPECT_FALSE(fs::exists(game("temp.dat")));
  EXPECT_EQ(listing("C:\\*.*"),
            (Names{"ANIM", "BLOOP.WAV", "HITLISTE.DAT", "TEMP.DAT", "WTP1.EXE"}));
}

TEST_F(DosOverlayTest, RenameOverAnExistingFileReplacesIt) {
  // The first round renames onto a name that just the game folder has; the second finds the copy
  // left by the first and has to replace it.
  for (const char* contents : {"first save", "second save"}) {
    writeWhole(dos(), "C:\\HITLISTE.TMP", contents);
    dos().rename("C:\\HITLISTE.TMP", "C:\\HITLISTE.DAT");
    EXPECT_EQ(readWhole(dos(), "C:\\HITLISTE.DAT"), contents);
    EXPECT_EQ(dos().findFirst("C:\\HITLISTE.TMP"), std::nullopt);
    EXPECT_EQ(listing("C:\\HITLISTE.*"), (Names{"HITLISTE.DAT"}));
  }
  EXPECT_EQ(hostContents(game("hitliste.dat")), "old");
}

// The browser's front end stores the save folder when a save has put its file in place, and a
// store that fails is the save's failure.
TEST_F(DosOverlayTest, TheHookAfterARenameSeesTheFileInPlaceAndCanFailTheRename) {
  std::vector<std::string> seen;
  // The hook captures this by reference, so setting it later changes what the hook does although
  // the hook has already been moved into dos_.
  bool storeFails = false;
  DosConfig c = config();
  c.afterRename = [&] {
    seen.push_back(hostContents(save() / "hitliste.dat"));
    if (storeFails) throw DosError(DosErrorCode::DiskMediaError, "not stored");
  };
  dos_.emplace(std::move(c));
  writeWhole(dos(), "C:\\HITLISTE.TMP", "stored");
  dos().rename("C:\\HITLISTE.TMP", "C:\\HITLISTE.DAT");
  storeFails = true;
  writeWhole(dos(), "C:\\HITLISTE.TMP", "lost");
  // The hook's exception reaches the caller as error 72, but the rename itself has been done by
  // then: the hook has already read "lost" under the final name.
  EXPECT_EQ(dosErrorOf([&] { dos().rename("C:\\HITLISTE.TMP", "C:\\HITLISTE.DAT"); }), 72);
  EXPECT_EQ(seen, (std::vector<std::string>{"stored", "lost"}));
  EXPECT_EQ(dosErrorOf([&] { dos().rename("C:\\MISSING.TMP", "C:\\HITLISTE.DAT"); }), 53);
  EXPECT_EQ(seen.size(), 2u) << "a rename that failed stores nothing";
}

TEST_F(DosOverlayTest, WritingAGameFileWritesACopy) {
  ::chmod(game("bloop.wav").c_str(), 0444);  // an installed game folder need not be writable
  // The missing write bit of the game's file is not shown as ReadOnly, because a write would go to
  // a copy in the save folder and succeed.
  EXPECT_EQ(dos().attributes("C:\\BLOOP.WAV"), attr::Archive);
  // The first open for writing makes the copy and the second works on that copy, so the copy must
  // not take over the game file's 0444 mode. Two of the five bytes are written; the rest of
  // "BLoop" comes from the copied contents.
  for (const OpenMode mode : {OpenMode::Write, OpenMode::ReadWrite}) {
    const int h = dos().open("C:\\BLOOP.WAV", mode);
    dos().write(h, std::array<std::uint8_t, 2>{'B', 'L'});
    dos().close(h);
  }
  EXPECT_EQ(hostContents(save() / "bloop.wav"), "BLoop");
  EXPECT_EQ(hostContents(game("bloop.wav")), "bloop");
  EXPECT_EQ(readWhole(dos(), "C:\\BLOOP.WAV"), "BLoop");
}

TEST_F(DosOverlayTest, GameFilesCannotBeRemovedOrRenamedButCopiesCan) {
  struct Case {
    const char* what;
    std::function<void(Dos&)> call;
  };
  // Each call would have to change the game folder itself, where the file or folder lies, so it is
  // denied with 70.
  const Case refused[] = {
      {"remove", [](Dos& d) { d.remove("C:\\BLOOP.WAV"); }},
      {"rename", [](Dos& d) { d.rename("C:\\BLOOP.WAV", "C:\\PLOP.WAV"); }},
      {"rename a folder", [](Dos& d) { d.rename("C:\\ANIM", "C:\\MOVIES"); }},
  };
  for (const Case& c : refused) EXPECT_EQ(dosErrorOf([&] { c.call(dos()); }), 70) << c.what;
  EXPECT_TRUE(fs::exists(game("bloop.wav")));

  writeWhole(dos(), "C:\\HITLISTE.DAT", "new");
  dos().remove("C:\\HITLISTE.DAT");
  EXPECT_FALSE(fs::exists(save() / "hitliste.dat"));
  EXPECT_EQ(readWhole(dos(), "C:\\HITLISTE.DAT"), "old");  // the game's own file shows again
}

TEST_F(DosOverlayTest, TheOverlayFollowsTheFolderNotTheDriveLetter) {
  // D:\GAME is the host folder that C: stands for. Were the overlay chosen by drive letter, this
  // write would land in the game folder.
  writeWhole(dos(), "D:\\GAME\\HITLISTE.DAT", "via D");
  EXPECT_EQ(hostContents(save() / "hitliste.dat"), "via D");
  EXPECT_EQ(readWhole(dos(), "C:\\HITLISTE.DAT"), "via D");
}

TEST_F(DosOverlayTest, FoldersInsideTheGameFolderAreNotOverlaid) {
  // Just the game folder's top level is overlaid. A file made in ANIM goes straight into the game
  // folder and does not even cause the save folder to be made.
  writeWhole(dos(), "C:\\ANIM\\NEW.DAT", "inside");
  EXPECT_EQ(hostContents(game("anim/new.dat")), "inside");
  EXPECT_FALSE(fs::exists(save()));
}

TEST_F(DosOverlayTest, FilesPutIntoTheSaveFolderFromOutsideShow) {
  dostest::ShiftedClock clock;
  DosConfig c = config();
  c.hostSeconds = clock.function();
  // cached keeps a copy of the clock function, but that copy shares the shift pointer, so the
  // assignments below move its time as well. With the folder aged and the clock an hour ahead, the
  // game folder's listing is old enough to be kept.
  Dos cached(c);
  dostest::ageFolder(tree.path("game"));
  *clock.shift = 3600;
  EXPECT_EQ(cached.findFirst("C:\\*.DAT"), "HITLISTE.DAT");  // the game folder's listing is kept
  *clock.shift = 0;
  tree.file("state/wtp1/extra.dat", "extra");
  tree.file("state/wtp1/hitliste.dat", "saved");
  // The kept listing of the game folder must not hide what has appeared in the save folder:
  // EXTRA.DAT is new, and HITLISTE.DAT, now in both folders, comes once.
  EXPECT_EQ(cached.findFirst("C:\\*.DAT"), "EXTRA.DAT");
  EXPECT_EQ(cached.findNext(), "HITLISTE.DAT");
  EXPECT_EQ(cached.findNext(), std::nullopt);
  EXPECT_EQ(readWhole(cached, "C:\\HITLISTE.DAT"), "saved");
}

TEST_F(DosOverlayTest, ASaveFolderThatCannotBeMadeDeniesWritesButNotReads) {
  tree.file("blocker", "a file where a folder should go");
  // blocker is a plain file, so no folder can be made below it. Writes are denied with 70 instead
  // of falling back to the game folder, whose file is unchanged at the end.
  Dos blocked(config(tree.path("blocker/wtp1")));
  EXPECT_EQ(dosErrorOf([&] { blocked.create("C:\\HITLISTE.DAT"); }), 70);
  EXPECT_EQ(dosErrorOf([&] { blocked.open("C:\\HITLISTE.DAT", OpenMode::Write); }), 70);
  EXPECT_EQ(readWhole(blocked, "C:\\HITLISTE.DAT"), "old");
  EXPECT_EQ(hostContents(game("hitliste.dat")), "old");
}

TEST_F(DosOverlayTest, ASaveFolderThatIsTheGameFolderWritesInPlace) {
  Dos inPlace(config(tree.path("game")));
  const int h = inPlace.open("C:\\HITLISTE.DAT", OpenMode::ReadWrite);
  inPlace.write(h, std::array<std::uint8_t, 1>{'O'});
  inPlace.close(h);
  EXPECT_EQ(hostContents(game("hitliste.dat")), "Old");
  writeWhole(inPlace, "C:\\HITLISTE.DAT", "new");
  EXPECT_EQ(hostContents(game("hitliste.dat")), "new");
}

TEST_F(DosOverlayTest, ReadOnlyCopiesInTheSaveFolderShowTheBit) {
  writeWhole(dos(), "C:\\HITLISTE.DAT", "new");
  ::chmod((save() / "hitliste.dat").c_str(), 0444);
  // Unlike the game's own file, a copy in the save folder is what a write would change, so its
  // missing write bit shows and create is denied.
  EXPECT_EQ(dos().attributes("C:\\HITLISTE.DAT"), attr::Archive | attr::ReadOnly);
  EXPECT_EQ(dosErrorOf([&] { dos().create("C:\\HITLISTE.DAT"); }), 70);
}

// --- what the save folder holds besides the game's files ------------------------------------

std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const DosError& e) {
    return e.what();
  }
  return {};
}

TEST_F(DosOverlayTest, ARenameReplacesALinkInTheSaveFolderButNotWhatItLeadsTo) {
  // The three links lead to a file in the save folder, to one outside it and to nothing. Starting
  // from state/wtp1, ../../outside.dat is the file in the root of the tree.
  for (const char* target : {"mine.dat", "../../outside.dat", "nowhere"}) {
    SCOPED_TRACE(target);
    fs::remove_all(save());
    tree.file("state/wtp1/mine.dat", "mine");
    tree.file("outside.dat", "outside");
    fs::create_symlink(target, save() / "hitliste.dat");
    writeWhole(dos(), "C:\\NEW.TMP", "new");
    dos().rename("C:\\NEW.TMP", "C:\\HITLISTE.DAT");
    EXPECT_FALSE(fs::is_symlink(save() / "hitliste.dat"));
    EXPECT_EQ(hostContents(save() / "hitliste.dat"), "new");
    EXPECT_EQ(hostContents(save() / "mine.dat"), "mine");
    EXPECT_EQ(hostContents(tree.path("outside.dat")), "outside");
    EXPECT_EQ(hostContents(game("hitliste.dat")), "old");
  }
}

TEST_F(DosOverlayTest, AFolderInTheWayOfARenameStaysAndIsNamed) {
  fs::create_directories(save() / "hitliste.dat");
  writeWhole(dos(), "C:\\NEW.TMP", "new");
  const std::string message = messageOf([&] { dos().rename("C:\\NEW.TMP", "C:\\HITLISTE.DAT"); });
  EXPECT_NE(message.find("DOS error 70"), std::string::npos) << message;
  EXPECT_NE(message.find("a folder of that name is in the way in the save folder"),
            std::string::npos)
      << message;
  EXPECT_TRUE(fs::is_directory(save() / "hitliste.dat"));
  EXPECT_EQ(hostContents(save() / "new.tmp"), "new");
}

TEST_F(DosOverlayTest, RenameNewTakesOnlyANameThatNothingHas) {
  tree.file("outside.dat", "outside");
  writeWhole(dos(), "C:\\TAKEN.DAT", "taken");
  fs::create_symlink("../../outside.dat", save() / "link.dat");
  fs::create_directories(save() / "folder.dat");
  writeWhole(dos(), "C:\\NEW.TMP", "new");
  // The first three names are taken in the save folder by a file, a link and a folder, the last
  // two by files of the game folder alone. All five give 58, where rename would replace
  // HITLISTE.DAT.
  for (const char* name :
       {"C:\\TAKEN.DAT", "C:\\LINK.DAT", "C:\\FOLDER.DAT", "C:\\HITLISTE.DAT", "C:\\BLOOP.WAV"}) {
    EXPECT_EQ(dosErrorOf([&] { dos().renameNew("C:\\NEW.TMP", name); }), 58) << name;
  }
  EXPECT_EQ(hostContents(save() / "taken.dat"), "taken");
  EXPECT_TRUE(fs::is_symlink(save() / "link.dat"));
  EXPECT_EQ(hostContents(tree.path("outside.dat")), "outside");
  dos().renameNew("C:\\NEW.TMP", "C:\\FREE.DAT");
  EXPECT_EQ(hostContents(save() / "free.dat"), "new");
  EXPECT_FALSE(fs::exists(save() / "new.tmp"));
}

TEST_F(DosOverlayTest, CreateUniqueGivesEveryFileANameOfItsOwnInTheSaveFolder) {
  std::set<std::string> names;
  for (const char* folder : {"", "C:\\", "C:", "C:\\"}) {
    std::string path;
    const int h = dos().createUnique(folder, path);
    dos().write(h, std::array<std::uint8_t, 1>{'x'});
    dos().close(h);
    EXPECT_EQ(path.rfind(folder, 0), 0u) << path;
    // For the empty folder the path has neither separator: find_last_of gives npos, adding 1 wraps
    // to 0, and the whole path is taken as the name.
    const std::string name = path.substr(path.find_last_of("\\:") + 1);
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9A-F]{8}\\.TMP"))) << path;
    names.insert(name);
    std::string host = name;
    for (char& ch : host) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(hostContents(save() / host), "x") << path;
    EXPECT_EQ(readWhole(dos(), path), "x");
  }
  EXPECT_EQ(names.size(), 4u) << "every file has a name of its own";
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.path("game")), fs::directory_iterator()), 4)
      << "the game folder is as it was";
}

// A save takes the lock of the save folder: another program's save waits until it is let go.
// The lock is the folder's own: nothing is added to the folder for it.
TEST_F(DosOverlayTest, ALockOfTheSaveFolderKeepsAnotherWaitingUntilItIsLetGo) {
  std::vector<std::string> hooks;
  DosConfig c = config();
  c.afterLock = [&] { hooks.push_back("locked"); };
  c.beforeUnlock = [&] { hooks.push_back("unlocking"); };
  dos_.emplace(std::move(c));
  Dos other(config());
  std::atomic<bool> released{false};
  std::atomic<bool> waited{false};
  std::thread second;
  {
    const FolderLock lock = dos().lockFolderOf("C:\\HITLISTE.DAT");
    EXPECT_TRUE(fs::is_directory(save())) << "the save folder is made for the lock";
    second = std::thread([&] {
      const FolderLock theirs = other.lockFolderOf("HITLISTE.DAT");
      // Records whether the first lock was being given up when this one was got. released is set
      // before the first lock's scope ends, so a lock that came too early reads false.
      waited = released.load();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(hooks, (std::vector<std::string>{"locked"}));
    released = true;
  }
  second.join();
  EXPECT_TRUE(waited) << "the second lock came before the first was let go";
  EXPECT_EQ(hooks, (std::vector<std::string>{"locked", "unlocking"}));
  EXPECT_TRUE(fs::is_empty(save()));
}

TEST_F(DosOverlayTest, AFrontEndThatCannotBringTheFolderUpToDateFailsTheLockAndLetsGo) {
  DosConfig c = config();
  c.afterLock = [] { throw DosError(DosErrorCode::DiskMediaError, "the store is not there"); };
  dos_.emplace(std::move(c));
  EXPECT_EQ(dosErrorOf([&] { dos().lockFolderOf("C:\\HITLISTE.DAT"); }), 72);
  // This Dos has no hook that throws, so its quick success shows that the failed call above did
  // not keep the lock.
  Dos other(config());
  const auto started = std::chrono::steady_clock::now();
  const FolderLock lock = other.lockFolderOf("C:\\HITLISTE.DAT");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

}  // namespace
}  // namespace wtp1::platform

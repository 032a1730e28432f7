/*
 * Tests loading, parsing, saving and merging of the hiscore files byte by byte on a real folder.
 * LoadHiscores fills a table and a state that belong together; takePlace enters a result in both,
 * and SaveHiscoreFiles combines that with what is on the disk. The tests therefore load first and
 * hand the same pair to each later save. Failures are produced through hooks in the Dos
 * configuration or by links, folders and permissions in the save folder.
 */
#include "hiscore_table/hiscore_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_folder.hpp"

namespace wtp1::hiscore {
namespace {

namespace fs = std::filesystem;

class HiscoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "game");
    dos_ = std::make_unique<platform::Dos>(config());
  }
  void TearDown() override { dos_.reset(); }
  // The hook captures the fixture and reads failTheLock_ when it is called, so a test can switch
  // the failure on and off after dos_ was built. Throwing DosError from it makes the save fail at
  // its lock.
  platform::DosConfig config() const {
    platform::DosConfig c;
    c.drives['C'] = root_ / "game";
    c.gameFolder = root_ / "game";
    c.saveFolder = root_ / "save";
    c.afterLock = [this] {
      if (failTheLock_) throw platform::DosError(platform::DosErrorCode::DiskMediaError, "refused");
    };
    return c;
  }
  fs::path saved(std::string_view name) const { return root_ / "save" / name; }
  // Binary mode keeps the CR LF pairs and high bytes exactly as given, which the byte comparisons
  // rely on.
  void writeSaved(std::string_view name, const std::string& text) {
    fs::create_directories(root_ / "save");
    std::ofstream(saved(name), std::ios::binary) << text;
  }
  std::string readSaved(std::string_view name) const {
    std::ifstream in(saved(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // One line is 7 bytes long: quote, 0xFB, quote, comma, 0, CR, LF. Offsets such as 8 * 7 for the
  // end of the first block depend on that.
  static std::string emptyLines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "\"\xFB\",0\r\n";
    return text;
  }
  // Starts at 1 because entry 0 is not part of the list; the stored entries are 1 to 184.
  bool allEmpty(const HiscoreTable& t) const {
    for (int i = 1; i < kTableEntries; ++i) {
      if (t[static_cast<std::size_t>(i)] != HiscoreEntry{std::string(1, kEmptyName), 0})
        return false;
    }
    return true;
  }

  test::TempFolder folder_{"wtp1-hiscore", test::TempFolder::Start::Empty};
  const fs::path root_ = folder_.root();
  std::unique_ptr<platform::Dos> dos_;
  HiscoreTable table;
  HiscoreFileState state;
  bool failTheLock_ = false;
};

// The expected values fit (variant * 11 + grid) * 8, with the block's eight entries following the
// base. Variant 1, grid 11 gives (11 + 11) * 8 = 176 and so entries 177 to 184; with the unused
// entry 0 that makes a table of 185.
TEST_F(HiscoreFileTest, BlocksFollowVariantAndGrid) {
  EXPECT_EQ(hiscoreBase(0, 1), 8);     // variant A 3x3: entries 9..16
  EXPECT_EQ(hiscoreBase(0, 11), 88);   // variant A 8x6: 89..96
  EXPECT_EQ(hiscoreBase(1, 1), 96);    // variant B 3x3: 97..104
  EXPECT_EQ(hiscoreBase(1, 10), 168);  // variant B 8x5: 169..176
  EXPECT_EQ(hiscoreBase(1, 11), 176);  // variant B 8x6: 177..184, the extra file
  EXPECT_EQ(kTableEntries, 185);
}

TEST_F(HiscoreFileTest, WithoutAFileEveryPlaceIsEmptyAndTheSaveWrites176Lines) {
  LoadHiscores(*dos_, table, state);
  EXPECT_TRUE(allEmpty(table));
  table[9] = {"Anna, die Erste", 75};
  // Entry 177 lies past the 176 lines of the main file, so it becomes the first line of the extra
  // file. The 13 characters compared below are its 12 bytes and the opening quote of the next
  // line.
  table[177] = {"Bert", 300};
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  const std::string text = readSaved(kHiscoreFile);
  EXPECT_EQ(text.substr(0, 8 * 7), emptyLines(8)) << "entries 1..8 are written as they were";
  EXPECT_NE(text.find("\"Anna, die Erste\",75\r\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 176);
  EXPECT_EQ(readSaved(kExtraFile).substr(0, 13), "\"Bert\",300\r\n\"");
  EXPECT_FALSE(fs::exists(saved("hitliste.tmp")));
  EXPECT_FALSE(fs::exists(root_ / "game" / kHiscoreFile)) << "the game folder is never written";
}

TEST_F(HiscoreFileTest, ASavedFileLoadsAndSavesAgainByteForByte) {
  LoadHiscores(*dos_, table, state);
  // Entry 3 belongs to no variant's block but must survive the round trip. The next two cover a
  // comma and non-ASCII bytes in a name, and the last line of the main file.
  table[3] = {"kept as loaded", 12};
  table[20] = {"Zoë, \xE1", 5939};
  table[176] = {"x", 1};
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  const std::string first = readSaved(kHiscoreFile);
  HiscoreTable again;
  HiscoreFileState againState;
  LoadHiscores(*dos_, again, againState);
  for (int i = 1; i < kTableEntries; ++i) EXPECT_EQ(again[i], table[i]) << i;
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, again, againState));
  EXPECT_EQ(readSaved(kHiscoreFile), first);
  EXPECT_FALSE(fs::exists(saved(kBackupFile)));
}

TEST_F(HiscoreFileTest, FilesThatCannotBeTakenWholeGiveEmptyPlacesAndAreKept) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The first case has a valid record for Kim, yet 100 lines instead of 176 make the whole file
  // count as unusable. The second needs its explicit length of 14, because the text begins with a
  // zero byte.
  const std::vector<Case> cases = {
      {"truncated after 100 lines", "\"Kim\",30\r\n" + emptyLines(99)},
      {"binary rubbish", std::string("\x00\x01\x02\"\"\"\",,,\r\r\n\n", 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeSaved(kHiscoreFile, c.text);
    // A backup left by the previous case would push this one to the next backup name, and the
    // comparison below would read the wrong file.
    fs::remove(saved(kBackupFile));
    state = {};
    LoadHiscores(*dos_, table, state);
    EXPECT_TRUE(allEmpty(table));
    table[9] = {"new", 3};
    ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
    EXPECT_EQ(readSaved(kBackupFile), c.text) << "the damaged file is kept";
  }
}

// A whole file with a record the list cannot show loses that place only; the file is kept as it
// was, and the block's other places close up so that the occupied ones still come first.
TEST_F(HiscoreFileTest, APlaceTheListCannotShowIsEmptiedAndTheOthersKept) {
  struct Case {
    const char* what;
    std::string record;
    int line;  // of the bad record; Kim's place is on line 9, or 10 when the bad one is on 9
  };
  // The cases sit on both sides of two limits: 5999 seconds is 99:59 and the longest time kept, so
  // 6000 is refused, and a name may have 17 characters but not 18. The line numbers spread the bad
  // record over different blocks.
  const std::vector<Case> cases = {
      {"a time beyond 16 bits", "\"Anna\",40000", 176},
      {"a time that is no number", "\"Anna\",abc", 12},
      {"a negative time beyond 16 bits", "\"Anna\",-40000", 100},
      {"a negative time", "\"Anna\",-5", 9},
      {"a time past 99:59", "\"Anna\",6000", 176},
      {"a name of 18 characters", "\"ABCDEFGHIJKLMNOPQR\",5", 10},
      {"a name of 30 characters", "\"" + std::string(30, 'x') + "\",5", 1},
      {"a name holding a quote", "Say\"cheese\",5", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    const int kimLine = c.line == 9 ? 10 : 9;
    for (int line = 1; line <= kStoredEntries; ++line) {
      text += line == c.line    ? c.record + "\r\n"
              : line == kimLine ? "\"Kim\",30\r\n"
                                : emptyLines(1);
    }
    writeSaved(kHiscoreFile, text);
    fs::remove(saved(kBackupFile));
    state = {};
    LoadHiscores(*dos_, table, state);
    EXPECT_EQ(table[9], (HiscoreEntry{"Kim", 30})) << "the good place, first in its block";
    // Kim is blanked for a moment so that allEmpty() can check the remaining entries, then put
    // back before the save.
    table[9] = HiscoreEntry{std::string(1, kEmptyName), 0};
    EXPECT_TRUE(allEmpty(table)) << "only Kim's place was in the file";
    table[9] = {"Kim", 30};
    ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
    EXPECT_EQ(readSaved(kBackupFile), text) << "the damaged file is kept";
    EXPECT_NE(readSaved(kHiscoreFile).find("\"Kim\",30\r\n"), std::string::npos);
  }
}

TEST_F(HiscoreFileTest, ReadingFollowsCommaSeparatedInput) {
  struct Case {
    std::string line;
    HiscoreEntry entry;
  };
  // Covers a comma inside quotes, blanks around the fields, an unquoted name, a bare LF, a plus
  // sign, and the longest name with the longest time.
  for (const Case& c : {Case{"\"A, B\",12\r\n", {"A, B", 12}},
                        Case{"  \"Lea\" , 7\r\n", {"Lea", 7}}, Case{"Plain,9\r\n", {"Plain", 9}},
                        Case{"\"Lf\",8\n", {"Lf", 8}}, Case{"\"Plus\",+4\r\n", {"Plus", 4}},
                        Case{"\"ABCDEFGHIJKLMNOPQ\",5999\r\n", {"ABCDEFGHIJKLMNOPQ", 5999}}}) {
    std::array<HiscoreEntry, 2> records;
    bool damaged = false;
    // The second record shows where parsing of the first one stopped: had it taken too little or
    // too much of the line, "next" would not come out intact.
    EXPECT_EQ(parseRecords(c.line + "\"next\",1\r\n", records, damaged), 2) << c.line;
    EXPECT_FALSE(damaged);
    EXPECT_EQ(records[0], c.entry) << c.line;
    EXPECT_EQ(records[1], (HiscoreEntry{"next", 1}));
  }
}

TEST_F(HiscoreFileTest, AByteOrderMarkBeforeTheFirstLineIsPassedOver) {
  const std::string places = "\"Anna\",75\r\n" + emptyLines(175);
  // The three bytes are the UTF-8 byte order mark. Left in, they would stand before the first
  // quote and spoil Anna's name; the save then writes the list without them.
  writeSaved(kHiscoreFile, "\xEF\xBB\xBF" + places);
  LoadHiscores(*dos_, table, state);
  EXPECT_EQ(table[1], (HiscoreEntry{"Anna", 75}));
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  EXPECT_EQ(readSaved(kHiscoreFile), places);
  EXPECT_FALSE(fs::exists(saved(kBackupFile))) << "nothing was lost, so there is nothing to keep";
}

// The front end cannot bring the save folder up to date (the browser's store refused it): the
// save fails before it writes anything, and a retry takes the place along.
TEST_F(HiscoreFileTest, AFailedSaveLeavesTheOldFileAsItWas) {
  LoadHiscores(*dos_, table, state);
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  const std::string before = readSaved(kHiscoreFile);
  // Entered through takePlace and not by writing to the table, so that the state knows of a result
  // still to be saved. That is what the retry further down has to bring into the file.
  takePlace(table, state, 8, {"lost", 1});
  failTheLock_ = true;
  const SaveOutcome outcome = SaveHiscoreFiles(*dos_, table, state);
  EXPECT_FALSE(outcome);
  EXPECT_NE(outcome.problem.find("refused"), std::string::npos) << outcome.problem;
  EXPECT_EQ(readSaved(kHiscoreFile), before);
  failTheLock_ = false;
  EXPECT_TRUE(SaveHiscoreFiles(*dos_, table, state)) << "a retry succeeds";
  EXPECT_NE(readSaved(kHiscoreFile).find("\"lost\",1\r\n"), std::string::npos);
  // The main and the extra file are expected, so a temporary or lock file left behind would raise
  // the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "save"), fs::directory_iterator()), 2)
      << "the two files and nothing else";
}

TEST_F(HiscoreFileTest, AReadOnlyFileIsAFailedSaveAndStaysAsItWas) {
  LoadHiscores(*dos_, table, state);
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  const std::string before = readSaved(kHiscoreFile);
  // Write permission is taken from the file alone. The folder still accepts new files, which is
  // why the count below checks that the refused save left none there.
  fs::permissions(saved(kHiscoreFile),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  takePlace(table, state, 8, {"not stored", 1});
  EXPECT_FALSE(SaveHiscoreFiles(*dos_, table, state));
  EXPECT_EQ(readSaved(kHiscoreFile), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "save"), fs::directory_iterator()), 2)
      << "no file of the save is left behind";
  fs::permissions(saved(kHiscoreFile), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(SaveHiscoreFiles(*dos_, table, state)) << "writable again, the retry succeeds";
  EXPECT_NE(readSaved(kHiscoreFile).find("\"not stored\",1\r\n"), std::string::npos);
}

TEST_F(HiscoreFileTest, ASaveFolderThatCannotBeMadeIsAFailedSaveNotACrash) {
  LoadHiscores(*dos_, table, state);
  // This depends on no save folder existing yet: opening a directory as an output file would fail,
  // and nothing would then block the save.
  std::ofstream(root_ / "save") << "a file where the folder should be";
  EXPECT_FALSE(SaveHiscoreFiles(*dos_, table, state));
}

TEST_F(HiscoreFileTest, NothingIsWrittenBeforeTheTableWasLoaded) {
  // The save reports success though it writes nothing. A program that ends before loading thus
  // gets no error, and a blank table does not replace a stored list.
  EXPECT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  EXPECT_FALSE(fs::exists(saved(kHiscoreFile)));
}

// --- leftovers in the save folder: outside input, never written or deleted through a link ----

std::string readHost(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(HiscoreFileTest, ALinkOrAFolderNamedAsTheOldTemporaryFileDoesNotBlockTheSave) {
  // In each round the name hitliste.tmp is already occupied. Writing to it would change
  // outside.txt through the first link, create "nowhere" through the second, and fail on the
  // folder.
  for (const char* leftover : {"a link", "a dangling link", "a folder"}) {
    SCOPED_TRACE(leftover);
    fs::remove_all(root_ / "save");
    fs::create_directories(root_ / "save");
    std::ofstream(root_ / "outside.txt") << "keep me";
    const std::string_view kind = leftover;
    if (kind == "a link") fs::create_symlink(root_ / "outside.txt", saved("hitliste.tmp"));
    if (kind == "a dangling link") fs::create_symlink("nowhere", saved("hitliste.tmp"));
    if (kind == "a folder") fs::create_directories(saved("hitliste.tmp"));
    state = {};
    LoadHiscores(*dos_, table, state);
    table[9] = {"new", 3};
    EXPECT_TRUE(SaveHiscoreFiles(*dos_, table, state));
    EXPECT_NE(readSaved(kHiscoreFile).find("\"new\",3\r\n"), std::string::npos);
    EXPECT_EQ(readHost(root_ / "outside.txt"), "keep me");
  }
}

TEST_F(HiscoreFileTest, ALinkInThePlaceOfTheHiscoreFileIsReplacedAndWhatItLeadsToIsLeftAlone) {
  const std::string theirs = "\"theirs\",1\r\n" + emptyLines(175);
  // One target is inside the save folder and one outside, as a link within the folder might be
  // treated differently. The inner link is relative, the outer one uses the full path.
  for (const fs::path& target : {saved("mine.dat"), root_ / "outside.dat"}) {
    SCOPED_TRACE(target.string());
    fs::remove_all(root_ / "save");
    writeSaved("mine.dat", theirs);
    std::ofstream(root_ / "outside.dat", std::ios::binary) << theirs;
    fs::create_symlink(target.parent_path() == root_ / "save" ? fs::path("mine.dat") : target,
                       saved(kHiscoreFile));
    state = {};
    LoadHiscores(*dos_, table, state);
    table[9] = {"new", 3};
    EXPECT_TRUE(SaveHiscoreFiles(*dos_, table, state));
    // The name must now be a regular file of its own. Had the save written through the link, the
    // new record would be in the target and the last check would fail.
    EXPECT_FALSE(fs::is_symlink(saved(kHiscoreFile)));
    EXPECT_NE(readSaved(kHiscoreFile).find("\"new\",3\r\n"), std::string::npos);
    EXPECT_EQ(readHost(target), theirs) << "what the link led to is as it was";
  }
}

TEST_F(HiscoreFileTest, ADamagedFileIsKeptUnderTheFirstFreeBackupName) {
  // With 100 lines instead of 176 the file counts as damaged, so the save has to put it aside
  // before writing a new one.
  const std::string damaged = emptyLines(100);
  for (const char* inTheWay : {"a link", "a folder", "an older backup"}) {
    SCOPED_TRACE(inTheWay);
    fs::remove_all(root_ / "save");
    writeSaved(kHiscoreFile, damaged);
    std::ofstream(root_ / "outside.txt") << "keep me";
    const std::string_view kind = inTheWay;
    if (kind == "a link") fs::create_symlink(root_ / "outside.txt", saved(kBackupFile));
    if (kind == "a folder") fs::create_directories(saved(kBackupFile));
    if (kind == "an older backup") writeSaved(kBackupFile, "older");
    state = {};
    LoadHiscores(*dos_, table, state);
    table[9] = {"new", 3};
    ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
    // The usual backup name is occupied in all three cases, so the copy goes to the first numbered
    // one. The checks after it make sure that the thing in the way was neither replaced nor
    // followed.
    EXPECT_EQ(readSaved("hitliste.b01"), damaged) << "the damaged file is kept";
    EXPECT_NE(readSaved(kHiscoreFile).find("\"new\",3\r\n"), std::string::npos);
    EXPECT_EQ(readHost(root_ / "outside.txt"), "keep me");
    if (kind == "a link") {
      EXPECT_TRUE(fs::is_symlink(saved(kBackupFile)));
    }
    if (kind == "a folder") {
      EXPECT_TRUE(fs::is_directory(saved(kBackupFile)));
    }
    if (kind == "an older backup") {
      EXPECT_EQ(readSaved(kBackupFile), "older");
    }
  }
}

TEST_F(HiscoreFileTest, WithoutAFreeBackupNameADamagedFileIsNotReplaced) {
  const std::string damaged = emptyLines(100);
  writeSaved(kHiscoreFile, damaged);
  fs::create_directories(saved(kBackupFile));
  // Together with the plain backup name this occupies 100 names, b01 to b99 being zero-padded to
  // two digits. With nowhere to keep the damaged file, the save must fail and leave it in place.
  for (int n = 1; n <= 99; ++n) {
    fs::create_directories(
        saved("hitliste.b" + std::string(n < 10 ? "0" : "") + std::to_string(n)));
  }
  LoadHiscores(*dos_, table, state);
  table[9] = {"new", 3};
  EXPECT_FALSE(SaveHiscoreFiles(*dos_, table, state));
  EXPECT_EQ(readSaved(kHiscoreFile), damaged);
}

TEST_F(HiscoreFileTest, AFolderInThePlaceOfTheHiscoreFileFailsTheSaveAndSaysWhy) {
  LoadHiscores(*dos_, table, state);
  // Made after the load, so the obstacle is first met by the save. The final count of 1 is this
  // folder itself: the extra file must not have been written either.
  fs::create_directories(saved(kHiscoreFile));
  takePlace(table, state, 8, {"new", 3});
  const SaveOutcome outcome = SaveHiscoreFiles(*dos_, table, state);
  EXPECT_FALSE(outcome);
  EXPECT_NE(outcome.problem.find("hitliste.dat: a folder of that name is in the way"),
            std::string::npos)
      << outcome.problem;
  EXPECT_TRUE(fs::is_directory(saved(kHiscoreFile)));
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "save"), fs::directory_iterator()), 1);
}

// --- two games on one save folder ------------------------------------------------------------

// Another game on the same save folder, with a stand-in PC of its own.
struct OtherGame {
  explicit OtherGame(platform::DosConfig config) : dos(std::move(config)) {}
  platform::Dos dos;
  HiscoreTable table;
  HiscoreFileState state;
};

// The base is the index just before the block, so base 8 copies entries 9 to 16; the end iterator
// at base + 9 is exclusive.
std::vector<HiscoreEntry> blockOf(const HiscoreTable& t, int base) {
  return {t.begin() + base + 1, t.begin() + base + 9};
}

HiscoreEntry place(const std::string& name, int seconds) {
  return {name, static_cast<std::int16_t>(seconds)};
}

HiscoreEntry empty() {
  return {std::string(1, kEmptyName), 0};
}

// Both games loaded the same list and took a place each: whichever saves second puts its place
// into what the first saved, and both keep both, in the order of their times.
TEST_F(HiscoreFileTest, APlaceAnotherGameSavedMeanwhileIsKeptBesideOurOwn) {
  writeSaved(kHiscoreFile, "\"kopf\",1\r\n" + emptyLines(7) + "\"alt\",60\r\n" + emptyLines(167));
  OtherGame other(config());
  LoadHiscores(*dos_, table, state);
  LoadHiscores(other.dos, other.table, other.state);
  EXPECT_EQ(takePlace(table, state, 8, place("Anna", 50)), 9);
  // Also returns 9, because this game has not seen Anna; it compares 40 with the 60 of "alt" that
  // it loaded. The conflict shows only when the second save meets the first one's file.
  EXPECT_EQ(takePlace(other.table, other.state, 8, place("Bert", 40)), 9);
  EXPECT_EQ(takePlace(other.table, other.state, 176, place("Cleo", 99)), 177);
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  ASSERT_TRUE(SaveHiscoreFiles(other.dos, other.table, other.state));
  const std::vector<HiscoreEntry> both = {
      place("Bert", 40), place("Anna", 50), place("alt", 60), empty(),
      empty(),           empty(),           empty(),          empty()};
  EXPECT_EQ(blockOf(other.table, 8), both) << "the second game's list holds both";
  const std::string saved = readSaved(kHiscoreFile);
  EXPECT_EQ(saved, "\"kopf\",1\r\n" + emptyLines(7) +
                       "\"Bert\",40\r\n\"Anna\",50\r\n\"alt\",60\r\n" + emptyLines(165));
  EXPECT_EQ(readSaved(kExtraFile), "\"Cleo\",99\r\n" + emptyLines(7));
  // The first game's save on the way out finds both, and stores nothing twice.
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  // Saving has updated this game's table too, which now holds Bert although it never took that
  // place itself.
  EXPECT_EQ(blockOf(table, 8), both);
  EXPECT_EQ(readSaved(kHiscoreFile), saved);
  EXPECT_EQ(readSaved(kExtraFile), "\"Cleo\",99\r\n" + emptyLines(7));
}

// A place another game's result pushed out of the list stays out, and a place saved once is not
// saved again.
TEST_F(HiscoreFileTest, AMergeNeitherBringsBackNorRepeatsAPlace) {
  std::string full;
  for (int t = 10; t <= 80; t += 10)
    full += "\"P" + std::to_string(t) + "\"," + std::to_string(t) + "\r\n";
  // The block 9 to 16 is full, P10 to P80, so a new place has to push the last one out.
  writeSaved(kHiscoreFile, emptyLines(8) + full + emptyLines(160));
  OtherGame other(config());
  LoadHiscores(*dos_, table, state);
  LoadHiscores(other.dos, other.table, other.state);
  takePlace(other.table, other.state, 8, place("Bert", 5));  // P80 drops out
  ASSERT_TRUE(SaveHiscoreFiles(other.dos, other.table, other.state));
  // This game still has P80 in memory from its load. Treating the loaded table as its own results
  // would bring P80 back, so the merge may add only places taken here.
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state)) << "this game took no place";
  EXPECT_EQ(table[16], place("P70", 70)) << "P80 does not come back";
  takePlace(table, state, 8, place("Anna", 6));  // P70 drops out
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  // Repeated on purpose: after the first save Anna no longer counts as unsaved, so this one must
  // not insert her a second time.
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  ASSERT_TRUE(SaveHiscoreFiles(other.dos, other.table, other.state));
  const std::vector<HiscoreEntry> expected = {place("Bert", 5), place("Anna", 6), place("P10", 10),
                                              place("P20", 20), place("P30", 30), place("P40", 40),
                                              place("P50", 50), place("P60", 60)};
  EXPECT_EQ(blockOf(table, 8), expected);
  EXPECT_EQ(blockOf(other.table, 8), expected);
  const std::string saved = readSaved(kHiscoreFile);
  // The first and last occurrence are at the same position, so there is exactly one if the name is
  // there at all; the block comparison above shows that it is.
  EXPECT_EQ(saved.find("\"Anna\""), saved.rfind("\"Anna\"")) << "Anna once";
}

// A save whose file was put in place but which failed after (the browser's store, say) is not
// put in twice by the next save; one whose file never got there is put in again.
TEST_F(HiscoreFileTest, ASaveThatFailedAfterItsRenameIsNotRepeated) {
  bool storeFails = true;
  platform::DosConfig c = config();
  // The flag is captured by reference, so clearing it later also affects the Dos built from this
  // configuration. The hook runs after the new file has taken its name, so the save reports
  // failure although Anna is already on the disk.
  c.afterRename = [&storeFails] {
    if (storeFails) throw platform::DosError(platform::DosErrorCode::DiskMediaError, "not stored");
  };
  dos_ = std::make_unique<platform::Dos>(std::move(c));
  LoadHiscores(*dos_, table, state);
  takePlace(table, state, 8, place("Anna", 50));
  EXPECT_FALSE(SaveHiscoreFiles(*dos_, table, state));
  storeFails = false;
  // An equal name and time is still a separate result. Dropping duplicates by comparing entries
  // would lose it, while repeating the failed save would give three Annas; the checks expect
  // exactly two.
  takePlace(table, state, 8, place("Anna", 50));  // the same name and time again, a second game
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  EXPECT_EQ(blockOf(table, 8)[0], place("Anna", 50));
  EXPECT_EQ(blockOf(table, 8)[1], place("Anna", 50));
  EXPECT_EQ(blockOf(table, 8)[2], empty());
  const std::string saved = readSaved(kHiscoreFile);
  // The first block takes 8 * 7 = 56 bytes, and each of Anna's lines is 11 bytes long, so 22 bytes
  // cover the two.
  EXPECT_EQ(saved.substr(8 * 7, 22), "\"Anna\",50\r\n\"Anna\",50\r\n");
}

}  // namespace
}  // namespace wtp1::hiscore

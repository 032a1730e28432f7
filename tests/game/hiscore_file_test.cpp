/*
 * Checks how the hiscore table is read from and written to its text files, and that damaged files
 * and failed saves leave the old contents recoverable. Places 1 to 176 go to the main file and 177
 * to 184 to the extra one, a line each with a name and a time in seconds. Loading comes first: it
 * fills the table and a state record that the later save needs. Game and save folder are kept
 * apart, so the tests can tell which of them is written.
 */
#include "hiscore/hiscore_file.hpp"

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
    // The save folder is left out on purpose: the save has to make it.
    fs::create_directories(root_ / "game");
    dos_ = std::make_unique<platform::Dos>(config());
  }
  void TearDown() override { dos_.reset(); }
  platform::DosConfig config() const {
    platform::DosConfig c;
    c.drives['C'] = root_ / "game";
    c.gameFolder = root_ / "game";
    c.saveFolder = root_ / "save";
    return c;
  }
  fs::path saved(std::string_view name) const { return root_ / "save" / name; }
  void writeSaved(std::string_view name, const std::string& text) {
    // Binary mode keeps the CR LF pairs as given on every platform.
    fs::create_directories(root_ / "save");
    std::ofstream(saved(name), std::ios::binary) << text;
  }
  std::string readSaved(std::string_view name) const {
    std::ifstream in(saved(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string emptyLines(int n) {
    std::string text;
    // An empty place is the name byte FB with time 0, a line of 7 bytes.
    for (int i = 0; i < n; ++i) text += "\"\xFB\",0\r\n";
    return text;
  }
  bool allEmpty(const HiscoreTable& t) const {
    // Index 0 is no place, so 185 entries hold 184 places.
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
};

// Each block has 8 places, starting one after its base. The expected bases follow 88 * variant + 8
// * grid: variant 1, grid 10 gives 88 + 80 = 168, so places 169 to 176.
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
  table[177] = {"Bert", 300};
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  const std::string text = readSaved(kHiscoreFile);
  // No grid's block covers places 1 to 8, yet they take up the first 8 lines of 7 bytes.
  EXPECT_EQ(text.substr(0, 8 * 7), emptyLines(8)) << "entries 1..8 are written as they were";
  EXPECT_NE(text.find("\"Anna, die Erste\",75\r\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 176);
  // The line for Bert is 12 bytes with its CR LF; the thirteenth is the quote that opens the next
  // place.
  EXPECT_EQ(readSaved(kExtraFile).substr(0, 13), "\"Bert\",300\r\n\"");
  EXPECT_FALSE(fs::exists(saved("hitliste.tmp")));
  EXPECT_FALSE(fs::exists(root_ / "game" / kHiscoreFile)) << "the game folder is never written";
}

TEST_F(HiscoreFileTest, ASavedFileLoadsAndSavesAgainByteForByte) {
  LoadHiscores(*dos_, table, state);
  // Place 3 belongs to no grid, but it must survive loading and saving like the others.
  table[3] = {"kept as loaded", 12};
  // The comma inside the name is why names are written in quotes; 5939 seconds is 98:59.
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
  // With 175 good lines the one bad line completes the 176, so the bad line alone must be what has
  // the file refused. The limits are met just beyond: 6000 seconds is 100:00, and 18 characters
  // are one more than the longest name taken.
  const std::string good = emptyLines(175);
  const std::vector<Case> cases = {
      {"truncated after 100 lines", emptyLines(100)},
      {"a time beyond 16 bits", good + "\"Anna\",40000\r\n"},
      {"a time that is no number", good + "\"Anna\",abc\r\n"},
      {"a negative time beyond 16 bits", good + "\"Anna\",-40000\r\n"},
      {"a negative time", good + "\"Anna\",-5\r\n"},
      {"a time past 99:59", good + "\"Anna\",6000\r\n"},
      {"a name of 18 characters", good + "\"ABCDEFGHIJKLMNOPQR\",5\r\n"},
      {"a name of 30 characters", "\"" + std::string(30, 'x') + "\",5\r\n" + good},
      {"a name holding a quote", good + "Say\"cheese\",5\r\n"},
      {"a name holding a quote, without its time", good + "Say\"cheese\"\r\n"},
      {"binary rubbish", std::string("\x00\x01\x02\"\"\"\",,,\r\r\n\n", 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeSaved(kHiscoreFile, c.text);
    // The backup and the load state of the case before must go, or they could hide a backup that
    // was not made this time.
    fs::remove(saved(kBackupFile));
    state = {};
    LoadHiscores(*dos_, table, state);
    EXPECT_TRUE(allEmpty(table));
    // The new entry makes the save replace the damaged file, whose bytes must by then be in the
    // backup.
    table[9] = {"new", 3};
    ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
    EXPECT_EQ(readSaved(kBackupFile), c.text) << "the damaged file is kept";
  }
}

TEST_F(HiscoreFileTest, ReadingFollowsCommaSeparatedInput) {
  struct Case {
    std::string line;
    HiscoreEntry entry;
  };
  for (const Case& c : {Case{"\"A, B\",12\r\n", {"A, B", 12}},
                        Case{"  \"Lea\" , 7\r\n", {"Lea", 7}}, Case{"Plain,9\r\n", {"Plain", 9}},
                        Case{"\"Lf\",8\n", {"Lf", 8}}, Case{"\"Plus\",+4\r\n", {"Plus", 4}},
                        Case{"\"ABCDEFGHIJKLMNOPQ\",5999\r\n", {"ABCDEFGHIJKLMNOPQ", 5999}}}) {
    std::array<HiscoreEntry, 2> records;
    bool damaged = false;
    // The record after it shows that reading stopped exactly at the line's end, whichever line
    // ending or spacing came before.
    EXPECT_EQ(parseRecords(c.line + "\"next\",1\r\n", records, damaged), 2) << c.line;
    EXPECT_FALSE(damaged);
    EXPECT_EQ(records[0], c.entry) << c.line;
    EXPECT_EQ(records[1], (HiscoreEntry{"next", 1}));
  }
}

TEST_F(HiscoreFileTest, AByteOrderMarkBeforeTheFirstLineIsPassedOver) {
  const std::string places = "\"Anna\",75\r\n" + emptyLines(175);
  // The three bytes EF BB BF are the UTF-8 mark. If they were read as text, the first name would
  // no longer begin with its quote. The save writes the places without the mark.
  writeSaved(kHiscoreFile, "\xEF\xBB\xBF" + places);
  LoadHiscores(*dos_, table, state);
  EXPECT_EQ(table[1], (HiscoreEntry{"Anna", 75}));
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  EXPECT_EQ(readSaved(kHiscoreFile), places);
  EXPECT_FALSE(fs::exists(saved(kBackupFile))) << "nothing was lost, so there is nothing to keep";
}

TEST_F(HiscoreFileTest, AFailedSaveLeavesTheOldFileAsItWas) {
  LoadHiscores(*dos_, table, state);
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  const std::string before = readSaved(kHiscoreFile);
  // A folder under the temporary name makes the save fail before it touches the old file.
  fs::create_directories(saved("hitliste.tmp"));  // the temporary file cannot be made
  table[9] = {"lost", 1};
  EXPECT_FALSE(SaveHiscoreFiles(*dos_, table, state));
  EXPECT_EQ(readSaved(kHiscoreFile), before);
  fs::remove(saved("hitliste.tmp"));
  EXPECT_TRUE(SaveHiscoreFiles(*dos_, table, state)) << "a retry succeeds";
  EXPECT_NE(readSaved(kHiscoreFile), before);
}

TEST_F(HiscoreFileTest, AReadOnlyFileIsAFailedSaveAndStaysAsItWas) {
  LoadHiscores(*dos_, table, state);
  ASSERT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  const std::string before = readSaved(kHiscoreFile);
  // On POSIX systems a rename can replace a read-only file, since only the folder's rights count,
  // so the save has to heed the file's own rights.
  fs::permissions(saved(kHiscoreFile),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  table[9] = {"not stored", 1};
  EXPECT_FALSE(SaveHiscoreFiles(*dos_, table, state));
  EXPECT_EQ(readSaved(kHiscoreFile), before);
  EXPECT_FALSE(fs::exists(saved("hitliste.tmp")));
  fs::permissions(saved(kHiscoreFile), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(SaveHiscoreFiles(*dos_, table, state)) << "writable again, the retry succeeds";
}

TEST_F(HiscoreFileTest, ASaveFolderThatCannotBeMadeIsAFailedSaveNotACrash) {
  LoadHiscores(*dos_, table, state);
  std::ofstream(root_ / "save") << "a file where the folder should be";
  // The failure has to come back as false, not as a filesystem exception.
  EXPECT_FALSE(SaveHiscoreFiles(*dos_, table, state));
}

// A save without a load reports success but writes nothing, so a table that was never filled
// cannot replace stored results.
TEST_F(HiscoreFileTest, NothingIsWrittenBeforeTheTableWasLoaded) {
  EXPECT_TRUE(SaveHiscoreFiles(*dos_, table, state));
  EXPECT_FALSE(fs::exists(saved(kHiscoreFile)));
}

}  // namespace
}  // namespace wtp1::hiscore

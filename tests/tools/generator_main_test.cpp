// The generators' shared main: the command line animgen and picgen take, which items it writes,
// and its exit codes.
#include "common/generator_main.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.hpp"

namespace wtp1::tools {
namespace {

namespace fs = std::filesystem;

// Owns the words and hands them out as the writable argc and argv that a main function gets, with
// gen in front as the program name.
struct Args {
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "gen");
    // The pointers are taken last: inserting gen moves the strings, and a short string may keep
    // its characters inside the object, so pointers taken earlier would dangle.
    for (std::string& w : words_) pointers_.push_back(w.data());
  }
  int argc() { return static_cast<int>(pointers_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// A refused case gives only its words, since the other fields are compared only for an accepted
// line.
struct ParseCase {
  std::vector<std::string> words;
  bool accepted;
  std::string outDir = "";
  std::string only = "";
  std::string png = "";
};

TEST(GeneratorMainTest, ReadsTheOutputFolderTheOnlyNameAndTheToolsOwnOptions) {
  const ParseCase cases[] = {
      {{"out"}, true, "out"},
      {{"out", "--only", "A.FLI"}, true, "out", "A.FLI"},
      {{"--only", "A.FLI", "out"}, true, "out", "A.FLI"},
      {{"out", "--png", "frames"}, true, "out", "", "frames"},
      {{}, false},
      {{"--png", "frames"}, false},        // no output folder
      {{"out", "--only"}, false},          // its value missing
      {{"out", "--png"}, false},           // its value missing
      {{"out", "other"}, false},           // two output folders
      {{"out", "--colours", "8"}, false},  // not an option of this tool
  };
  for (const ParseCase& c : cases) {
    fs::path png;
    // The parser stores the value of --png through this pointer, so png is declared anew for each
    // case and nothing carries over.
    const ValueOption options[] = {{"--png", &png}};
    const Generator generator{
        .name = "gen", .usage = "gen OUTDIR", .itemKind = "x", .options = options};
    Args args(c.words);
    GeneratorArguments parsed;
    const std::string line = testing::PrintToString(c.words);
    ASSERT_EQ(parseGeneratorArguments(generator,
                                      {args.argv(), static_cast<std::size_t>(args.argc())}, parsed),
              c.accepted)
        << line;
    if (!c.accepted) continue;
    EXPECT_EQ(parsed.outDir, c.outDir) << line;
    EXPECT_EQ(parsed.only, c.only) << line;
    EXPECT_EQ(png, c.png) << line;
  }
}

// The file name is all an item has, so it is what --only is matched against.
struct Item {
  std::string_view fileName;
};

class GeneratorRunTest : public ::testing::Test {
 protected:
  int run(std::vector<std::string> words) {
    Args args(std::move(words));
    const Generator generator{
        .name = "gen", .usage = "gen OUTDIR [--only NAME]", .itemKind = "item"};
    return generatorMain(generator, args.argc(), args.argv(), items_,
                         [this](const Item& item, const fs::path& outDir) {
                           // The callback throws before it records the path, so a failed item does
                           // not appear in written_. A default-constructed failing_ matches
                           // neither item.
                           if (item.fileName == failing_) throw std::runtime_error("cannot draw");
                           written_.push_back(outDir / item.fileName);
                         });
  }

  const std::vector<Item> items_ = {{"A.FLI"}, {"B.FLI"}};
  std::string_view failing_;
  std::vector<fs::path> written_;
  // Must stay above out_, whose initialiser asks for the root: members are initialised in the
  // order of their declaration.
  test::TempFolder folder_{"wtp1-generator", test::TempFolder::Start::Empty};
  const fs::path out_ = folder_.root() / "out";
};

TEST_F(GeneratorRunTest, WritesEveryItemOrTheOneNamedIntoTheOutputFolder) {
  ASSERT_EQ(run({out_.string()}), 0);
  EXPECT_EQ(written_, (std::vector<fs::path>{out_ / "A.FLI", out_ / "B.FLI"}));
  // The callback creates nothing on disk, so the folder has to come from generatorMain.
  EXPECT_TRUE(fs::is_directory(out_));
  // Paths pile up over the runs of one test, so the list is emptied before the next comparison.
  written_.clear();
  ASSERT_EQ(run({out_.string(), "--only", "B.FLI"}), 0);
  EXPECT_EQ(written_, (std::vector<fs::path>{out_ / "B.FLI"}));
}

// Code 2 means that the command line could not be read, and 1 that the name fits no item or that
// drawing threw. The exception must not leave generatorMain.
TEST_F(GeneratorRunTest, AnUnreadableCommandLineAnUnknownNameOrAFailureEndItWithItsOwnCode) {
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(run({out_.string(), "--only", "C.FLI"}), 1);
  EXPECT_TRUE(written_.empty());
  failing_ = "A.FLI";
  EXPECT_EQ(run({out_.string()}), 1);
  EXPECT_TRUE(written_.empty());  // the first failure ends the run
}

}  // namespace
}  // namespace wtp1::tools

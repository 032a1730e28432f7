/*
 * Follows ReplacingFile from opening a temporary file beside the target, through write, to commit,
 * which puts it in the target's place. The tests look at the folder from outside: the target's
 * text, the text behind a link, and the set of names left. Failures of opening, writing and
 * placing must each be reported through the result and error(), with an existing target left as it
 * was.
 */
#include "platform/replacing_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/temp_folder.hpp"

namespace wtp1::platform {
namespace {

namespace fs = std::filesystem;
using Commit = ReplacingFile::Commit;

// Follows links, so a target that is still a link yields the text of the file behind it.
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A set, because directory iteration has no fixed order.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

enum class Before { nothing, file, linkToFile };

struct Case {
  const char* what;
  Before before;
  bool replace;
  bool commit;
  // Compared only in rows that commit.
  Commit result;
  const char* targetAfter;   // the target's text afterwards, through a link it may be
  const char* outsideAfter;  // what a link led to, afterwards
};

// Every way through: the file takes the target's place only when committed, never writes
// through a link in its place, keeps an existing target when asked to, and leaves no temporary
// file in any case.
TEST(ReplacingFileTest, TakesTheTargetsPlaceOnlyWhenCommittedAndLeavesNothingElse) {
  const Case cases[] = {
      {"new target", Before::nothing, true, true, Commit::done, "new", "outside"},
      {"existing file replaced", Before::file, true, true, Commit::done, "new", "outside"},
      {"link replaced, not written through", Before::linkToFile, true, true, Commit::done, "new",
       "outside"},
      {"existing file kept", Before::file, false, true, Commit::notPlaced, "old", "outside"},
      {"existing link kept", Before::linkToFile, false, true, Commit::notPlaced, "outside",
       "outside"},
      {"absent target made without replacing", Before::nothing, false, true, Commit::done, "new",
       "outside"},
      {"never committed", Before::file, true, false, Commit::done, "old", "outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempFolder folder{"wtp1-replacing", test::TempFolder::Start::Empty};
    const fs::path target = folder.path("t.txt");
    const fs::path outside = folder.file("outside", "outside");
    if (c.before == Before::file) folder.file("t.txt", "old");
    if (c.before == Before::linkToFile) fs::create_symlink(outside, target);
    // Listed before the ReplacingFile exists, so a temporary file that stays behind shows up as an
    // extra name.
    const std::set<std::string> names = namesIn(folder.root());
    {
      // The inner block destroys the object before the folder is checked; in the row that never
      // commits, that is what has to remove the temporary file.
      ReplacingFile file(target);
      ASSERT_TRUE(file.isOpen());
      // Being in the same folder keeps both names on one file system, which a rename cannot cross.
      EXPECT_EQ(file.temporaryPath().parent_path(), target.parent_path());
      EXPECT_TRUE(file.temporaryPath().filename().string().starts_with(".t.txt."));
      EXPECT_TRUE(file.write(std::string_view("new")));
      if (c.commit) {
        EXPECT_EQ(file.commit(c.replace), c.result);
        if (c.result == Commit::notPlaced) {
          EXPECT_EQ(file.error(), EEXIST);
        }
      }
    }
    EXPECT_EQ(readText(target), c.targetAfter);
    EXPECT_EQ(readText(outside), c.outsideAfter);
    std::set<std::string> expected = names;
    // Changes nothing where the target was already there, since a set holds each name once.
    expected.insert("t.txt");
    EXPECT_EQ(namesIn(folder.root()), expected) << "a temporary file was left";
  }
}

TEST(ReplacingFileTest, AFailedWriteIsNeverPutInPlace) {
  const test::TempFolder folder{"wtp1-replacing", test::TempFolder::Start::Empty};
  const fs::path target = folder.file("t.bin", "old");
  {
    ReplacingFile file(target);
    ASSERT_TRUE(file.isOpen());
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit limit = before;
    // Lowers only the soft limit, which an unprivileged process may raise again up to the hard
    // one. With 16 bytes allowed, the 4096-byte write cannot complete.
    limit.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Going past the limit raises SIGXFSZ, which ends the process by default; ignored, it leaves
    // the write to fail with an error.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const std::string big(4096, 'x');
    // Kept for checking later: limit and signal handling apply to the whole process and are
    // restored before any expectation can produce output.
    const bool written = file.write(std::string_view(big));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_NE(file.error(), 0);
    EXPECT_EQ(file.commit(), Commit::notWritten);
  }
  EXPECT_EQ(readText(target), "old");
  EXPECT_EQ(namesIn(folder.root()), std::set<std::string>{"t.bin"});
}

TEST(ReplacingFileTest, AFolderThatCannotBeWrittenGivesNoFileAndItsReason) {
  const test::TempFolder folder{"wtp1-replacing", test::TempFolder::Start::Empty};
  // The parent folder was never made, so no temporary file can be created there. Write and commit
  // may still be called and must report failure.
  ReplacingFile file(folder.path("missing/t.txt"));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.error(), ENOENT);
  EXPECT_FALSE(file.write(std::string_view("x")));
  EXPECT_EQ(file.commit(), Commit::notWritten);
}

}  // namespace
}  // namespace wtp1::platform

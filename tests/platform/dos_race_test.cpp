// A writer racing the game: a thread that swaps checked entries for links out of the drive and
// out of the save folder as fast as it can, while the game opens, creates and saves. Counts what
// reached outside; none may.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "dos_support.hpp"
#include "platform/dos.hpp"

namespace wtp1::platform {
namespace {

using dostest::hostContents;
namespace fs = std::filesystem;

constexpr int kOpens = 3000;  // of each kind below
constexpr int kSaves = 1500;
constexpr std::string_view kSecret = "secret";
constexpr std::string_view kUntouched = "untouched";

// One entry that keeps trading places with a link out: host name and hidden partner in one folder.
struct SwappedEntry {
  fs::path folder;
  std::string name;
  std::string partner;
};

// Swaps each entry with its link as fast as it can until told to stop. An entry the game renamed
// away is put back, so the race goes on.
class Swapper {
 public:
  explicit Swapper(std::vector<SwappedEntry> entries) : entries_(std::move(entries)) {
    thread_ = std::thread([this] { run(); });
  }
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

  bool exchangeWorks() const { return !unsupported_; }
  long swaps() const { return swaps_; }

 private:
  void run() {
    while (!stop_) {
      for (const SwappedEntry& e : entries_) {
        const fs::path name = e.folder / e.name;
        const fs::path partner = e.folder / e.partner;
        if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, partner.c_str(), RENAME_EXCHANGE) == 0) {
          ++swaps_;
        } else if (errno == EINVAL) {
          unsupported_ = true;
          return;
        } else if (errno == ENOENT) {
          const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
          if (fd >= 0) ::close(fd);
        }
      }
    }
  }

  std::vector<SwappedEntry> entries_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> unsupported_ = false;
  std::atomic<long> swaps_ = 0;
  std::thread thread_;
};

struct Tally {
  int tries = 0;
  int done = 0;
  int escapes = 0;
};

// Reads the whole file; a refused open is the expected outcome while the link stands there.
std::optional<std::string> readIfOpens(Dos& dos, std::string_view path) {
  try {
    return dostest::readWhole(dos, path);
  } catch (const DosError&) {
    return std::nullopt;
  }
}

class DosRaceTest : public ::testing::Test {
 protected:
  DosRaceTest() {
    tree.file("game/wtp1", "program");
    tree.file("game/hitliste.dat", "old");
    tree.file("save/hitliste.dat", "old");
    tree.file("save/hitliste.tmp", "a save left behind");
    tree.file("d/list/victim.txt", "inside");
    tree.file("d/list/sub/file.txt", "inside");
    tree.file("outside/secret.txt", kSecret);
    tree.file("outside/sub/file.txt", kSecret);
    tree.file("outside/victim.dat", kUntouched);
    tree.link("d/list/.victim", tree.path("outside/secret.txt"));
    tree.link("d/list/.sub", tree.path("outside/sub"));
    tree.link("save/.tmp", tree.path("outside/victim.dat"));
  }

  DosConfig config() const {
    DosConfig c;
    c.drives = {{'C', tree.path("game")}, {'D', tree.path("d")}};
    c.gameFolder = tree.path("game");
    c.saveFolder = tree.path("save");
    return c;
  }

  std::vector<SwappedEntry> swapped() const {
    return {{tree.path("d/list"), "victim.txt", ".victim"},
            {tree.path("d/list"), "sub", ".sub"},
            {tree.path("save"), "hitliste.tmp", ".tmp"}};
  }

  // What the save writes: temporary file, then a rename over the table.
  static bool save(Dos& dos, int round) {
    try {
      dostest::writeWhole(dos, "C:\\HITLISTE.TMP", "\"Anna\"," + std::to_string(round) + "\r\n");
      dos.rename("C:\\HITLISTE.TMP", "C:\\HITLISTE.DAT");
      return true;
    } catch (const DosError&) {
      return false;
    }
  }

  // A save whose rename took the swapped-in link along leaves a link where the table goes, which
  // the next save's rename refuses to replace; the way is cleared as a player would.
  void clearTheWay() const {
    std::error_code ec;
    if (fs::is_symlink(tree.path("save/hitliste.dat"), ec))
      fs::remove(tree.path("save/hitliste.dat"));
  }

  bool outsideWasWritten() const {
    if (hostContents(tree.path("outside/victim.dat")) == kUntouched) return false;
    dostest::overwriteHost(tree.path("outside/victim.dat"), kUntouched);
    return true;
  }

  static void report(const char* what, const Tally& t) {
    std::printf("racing writer: %-28s %5d tries, %5d done, %d escapes\n", what, t.tries, t.done,
                t.escapes);
  }

  test::TempFolder tree{"wtp1-dos", test::TempFolder::Start::Empty};
};

TEST_F(DosRaceTest, ASwappingWriterNeverReachesOutsideTheDriveOrTheSaveFolder) {
  Dos dos(config());
  Tally reads, folderReads, saves, creates;
  {
    Swapper swapper(swapped());
    for (int i = 0; i < kOpens; ++i) {
      for (auto [path, tally] : {std::pair{"D:\\LIST\\VICTIM.TXT", &reads},
                                 std::pair{"D:\\LIST\\SUB\\FILE.TXT", &folderReads}}) {
        ++tally->tries;
        const std::optional<std::string> text = readIfOpens(dos, path);
        if (text) ++tally->done;
        if (text == kSecret) ++tally->escapes;
      }
    }
    for (int i = 0; i < kSaves; ++i) {
      ++saves.tries;
      if (save(dos, i)) ++saves.done;
      if (outsideWasWritten()) ++saves.escapes;
      clearTheWay();
      ++creates.tries;
      try {
        dostest::writeWhole(dos, "D:\\LIST\\VICTIM.TXT", "inside");
        ++creates.done;
      } catch (const DosError&) {
      }
      if (hostContents(tree.path("outside/secret.txt")) != kSecret) {
        ++creates.escapes;
        dostest::overwriteHost(tree.path("outside/secret.txt"), kSecret);
      }
    }
    if (!swapper.exchangeWorks()) GTEST_SKIP() << "this file system cannot exchange two names";
    std::printf("racing writer: %ld swaps\n", swapper.swaps());
  }
  report("opens of a file", reads);
  report("opens through a folder", folderReads);
  report("saves (create + rename)", saves);
  report("creates over a file", creates);
  EXPECT_EQ(reads.escapes + folderReads.escapes, 0) << "reads of a file outside the drive";
  EXPECT_EQ(saves.escapes, 0) << "saves that wrote a file outside the save folder";
  EXPECT_EQ(creates.escapes, 0) << "creates that wrote a file outside the drive";
  EXPECT_GT(reads.done, 0) << "the file inside must still open between the swaps";
  EXPECT_GT(saves.done, 0) << "saves must still succeed between the swaps";
}

}  // namespace
}  // namespace wtp1::platform

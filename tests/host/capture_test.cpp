// The capture files: what they hold, and what they do to the names they are written under.
#include "desktop/capture.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "host/capture_text.hpp"
#include "host/png_support.hpp"
#include "host/whole_game_support.hpp"
#include "platform/vga.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::host {
namespace {

namespace fs = std::filesystem;

platform::VideoFrame frame(bool textMode) {
  platform::VideoFrame f;
  f.width = textMode ? 640 : 320;
  f.height = textMode ? 400 : 200;
  f.pixels.resize(static_cast<std::size_t>(f.width * f.height));
  for (std::size_t i = 0; i < f.pixels.size(); ++i) {
    // 251 does not divide the width of 320, so rows begin differently, row 1 with 320 - 251 = 69,
    // and a row out of place would show. Text mode keeps to 16 colours.
    f.pixels[i] = static_cast<std::uint8_t>(i % (textMode ? 16 : 251));
  }
  f.textMode = textMode;
  if (textMode) f.textRows = {"C:\\WTP1>dir", "", "READY  "};
  return f;
}

using test::namesIn;

// The complete contents expected in the folder, so a leftover temporary file makes the comparison
// fail.
std::set<std::string> captureNames(bool textMode) {
  if (textMode) return {"shot.png", "shot.txt"};
  return {"shot.png"};
}

// Reads the files back from disk and compares the size, the pixels and, in text mode, the text;
// the palette is not compared.
void expectTheCapture(const fs::path& caps, const platform::VideoFrame& f) {
  const test::IndexedPng png = test::readIndexedPng(caps / "shot.png");
  EXPECT_EQ(png.width, f.width);
  EXPECT_EQ(png.height, f.height);
  EXPECT_EQ(png.pixels, f.pixels);
  if (f.textMode) {
    EXPECT_EQ(readText(caps / "shot.txt"), captureText(f));
  }
}

enum class Link { Symbolic, Hard };

struct LinkCase {
  const char* what;
  bool textMode;
  const char* linked;  // the capture file whose name is a link
  Link link;
  // False makes the symbolic link lead to nothing, where a write through it would create the
  // outside file. A hard link needs true, since it can only be made to an existing file.
  bool outsideExists;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.what;
}

class LinkInPlace : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkInPlace, IsReplacedByTheCaptureAndWhatItLeadsToIsLeftAlone) {
  const LinkCase& c = GetParam();
  const test::TempFolder folder{"wtp1-capture", test::TempFolder::Start::Empty};
  const fs::path caps = folder.folder("caps");
  const fs::path outside = folder.path("outside");
  if (c.outsideExists) folder.file("outside", "keep me");
  if (c.link == Link::Symbolic) fs::create_symlink(outside, caps / c.linked);
  if (c.link == Link::Hard) fs::create_hard_link(outside, caps / c.linked);

  const platform::VideoFrame f = frame(c.textMode);
  writeCapture(caps, "shot", f);

  // A hard link is itself a regular file, so in that case it is the unchanged outside file that
  // shows the name was replaced and not written through.
  if (c.outsideExists) {
    EXPECT_TRUE(readText(outside) == "keep me") << "the link was written through";
  } else {
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << "the link was written through";
  }
  // symlink_status does not follow links, so a symbolic link still in place would fail here even
  // if it led to a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(caps / c.linked)));
  expectTheCapture(caps, f);
  EXPECT_EQ(namesIn(caps), captureNames(c.textMode)) << "a temporary file was left";
}

// The generator at the end turns what into the test's name, so each has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Captures, LinkInPlace,
    ::testing::Values(
        LinkCase{"PictureLinkedToAFile", false, "shot.png", Link::Symbolic, true},
        LinkCase{"PictureLinkedToNoFileYet", false, "shot.png", Link::Symbolic, false},
        LinkCase{"PictureHardLinked", false, "shot.png", Link::Hard, true},
        LinkCase{"TextModePictureLinkedToAFile", true, "shot.png", Link::Symbolic, true},
        LinkCase{"TextLinkedToAFile", true, "shot.txt", Link::Symbolic, true},
        LinkCase{"TextLinkedToNoFileYet", true, "shot.txt", Link::Symbolic, false}),
    [](const auto& test) { return std::string(test.param.what); });

// A write that runs out of room fails as on a full disk: the process may write only a few bytes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limit = before_;
    // Only the soft limit is lowered, so the destructor can raise it again without special rights.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // By default SIGXFSZ would end the whole test process; when it is ignored, a write past the
    // limit fails with an error instead.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previous_);
  }
  // A copy would put the old limit and handler back a second time, perhaps too early.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*previous_)(int) = SIG_DFL;
};

enum class Obstacle { TooLittleRoom, FolderInPlace };

struct FailureCase {
  const char* what;
  bool textMode;
  const char* blocked;  // the capture file that cannot be written
  Obstacle obstacle;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.what;
}

class FailedCapture : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedCapture, LeavesWhatHadTheNameAndNoTemporaryFile) {
  const FailureCase& c = GetParam();
  const test::TempFolder folder{"wtp1-capture", test::TempFolder::Start::Empty};
  const fs::path caps = folder.folder("caps");
  const fs::path blocked = caps / c.blocked;
  if (c.obstacle == Obstacle::TooLittleRoom) folder.file(std::string("caps/") + c.blocked, "old");
  if (c.obstacle == Obstacle::FolderInPlace) fs::create_directory(blocked);
  // Taken once the obstacle is in place, so it already holds the blocked name.
  const std::set<std::string> before = namesIn(caps);

  try {
    // Declared inside the try so that unwinding lifts the limit before the handler and the checks
    // below run. It is optional because the folder cases run without one.
    std::optional<FileSizeLimit> limit;
    if (c.obstacle == Obstacle::TooLittleRoom) limit.emplace(64);
    writeCapture(caps, "shot", frame(c.textMode));
    ADD_FAILURE() << "the capture was written";
  } catch (const CaptureError& e) {
    // The message names the blocked file, so in the text case it is shot.txt and not the picture.
    EXPECT_EQ(std::string(e.what()), "cannot write the capture '" + blocked.string() + "'");
  }

  if (c.obstacle == Obstacle::TooLittleRoom) {
    EXPECT_TRUE(readText(blocked) == "old") << "the earlier capture was overwritten";
  } else {
    EXPECT_TRUE(fs::is_directory(blocked));
  }
  std::set<std::string> expected = before;
  // When the text is what is blocked, the picture is still written and stays, though the call
  // fails.
  if (std::string(c.blocked) == "shot.txt") expected.insert("shot.png");
  EXPECT_EQ(namesIn(caps), expected) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Captures, FailedCapture,
                         ::testing::Values(FailureCase{"PictureOnAFullDisk", false, "shot.png",
                                                       Obstacle::TooLittleRoom},
                                           FailureCase{"PictureInPlaceOfAFolder", false, "shot.png",
                                                       Obstacle::FolderInPlace},
                                           FailureCase{"TextInPlaceOfAFolder", true, "shot.txt",
                                                       Obstacle::FolderInPlace}),
                         [](const auto& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace wtp1::host

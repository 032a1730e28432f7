/*
 * Drives the wtpfli command line in process: a command's words go through run, which calls
 * runWtpfli and hands back the status, the normal output and the error text for checking. Tests
 * that need files share a fixture with a scratch folder, whose frames subfolder is filled with
 * indexed PNGs or with pictures that encode must refuse. Encoded and decoded results are compared
 * with the frames held in memory, so the command and the library functions have to agree. The last
 * test needs no files and checks the conversion between 6-bit and 8-bit colour levels.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fli/fli_file.hpp"
#include "fli_test_support.hpp"
#include "platform/echoed_text.hpp"
#include "support/temp_folder.hpp"
#include "wtpfli/commands.hpp"
#include "wtpfli/indexed_png.hpp"

namespace wtp1::fli {
namespace {

namespace fs = std::filesystem;

struct CommandResult {
  int status;
  std::string out;
  std::string err;
};

// The words are taken by value because args only holds views into them; the parameter keeps the
// strings alive until runWtpfli returns. Both streams are local, so the text of one command cannot
// leak into the result of the next.
CommandResult run(std::vector<std::string> words) {
  std::vector<std::string_view> args(words.begin(), words.end());
  std::ostringstream out;
  std::ostringstream err;
  const int status = runWtpfli(args, out, err);
  return {status, out.str(), err.str()};
}

// A scratch folder of its own for each test, removed afterwards.
class WtpfliTest : public ::testing::Test {
 protected:
  // Runs before each test body, so writeFrames can write straight into this folder and other tests
  // can pass it as an existing folder.
  void SetUp() override { fs::create_directories(dir / "frames"); }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // Writes count numbered PNGs and returns the same frames in file order, so element 0 belongs to
  // 0001.png. Each frame differs from the others in one pixel and one palette entry: the third has
  // value 102 at (12, 20) and red level 40. A swapped or repeated frame therefore shows up in a
  // comparison.
  std::vector<IndexedFrame> writeFrames(int count) const {
    std::vector<IndexedFrame> frames;
    for (int i = 0; i < count; ++i) {
      IndexedFrame frame = test::bandedFrame();
      test::setPixel(frame, 10 + i, 20, static_cast<std::uint8_t>(100 + i));
      // Palette levels have 6 bits, 0 to 63. Red takes 0, 20, 40 and 60 for the first four frames;
      // a fifth would reach 80 and leave the range.
      frame.palette[7] = {static_cast<std::uint8_t>(i * 20), 63, 1};
      char name[16];
      std::snprintf(name, sizeof name, "%04d.png", i + 1);
      writeIndexedPng(dir / "frames" / name, frame);
      frames.push_back(frame);
    }
    return frames;
  }

  // Must stay declared before dir, because members are initialised in declaration order and dir is
  // read from folder_.root().
  wtp1::test::TempFolder folder_{"wtpfli", wtp1::test::TempFolder::Start::Empty};
  const fs::path dir = folder_.root();
};

// Writes a PNG that is not a 320x200 palette picture.
void writeOtherPng(const fs::path& file, int width, int height, int colourType) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  // A fatal assertion needs a function returning void and leaves only this helper; the calling
  // test carries on.
  ASSERT_NE(out, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color grey{128, 128, 128};
  // A palette PNG must have its colour table set before the header chunks are written. One entry
  // is enough, since the rows below hold nothing but index 0.
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, &grey, 1);
  png_write_info(png, info);
  const int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  // One zeroed row serves for the whole picture: 320 pixels in RGB take 960 bytes, 64 palette
  // pixels take 64.
  std::vector<png_byte> row(static_cast<std::size_t>(width * channels), 0);
  for (int y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

TEST(WtpfliUsageTest, BadUsageIsOneLineThatSaysWhatIsWrongAndExitsWithTwo) {
  struct Case {
    std::vector<std::string> words;
    const char* reason;
  };
  const Case cases[] = {
      {{}, "no command"},
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"info"}, "info takes one FILE"},
      {{"info", "a", "b"}, "info takes one FILE"},
      {{"encode", "only-one"}, "encode takes IN_DIR OUT.FLI"},
      {{"encode", "in", "out", "--speed"}, "--speed needs a value"},
      {{"encode", "in", "out", "--speed", "70000"}, "from 0 to 65535"},
      {{"encode", "in", "out", "--speed", "4x"}, "from 0 to 65535"},
      {{"encode", "in", "out", "--speed", "4", "--speed", "5"}, "--speed is given twice"},
      {{"decode", "file"}, "decode takes FILE OUT_DIR"},
      {{"decode", "file", "dir", "--frames", "-1"}, "from 1 to 65535"},
      {{"decode", "file", "dir", "--frames", "0"}, "from 1 to 65535"},
      {{"decode", "file", "dir", "--frames", "2", "--frames", "3"}, "--frames is given twice"},
      {{"decode", "file", "dir", "--fast"}, "unknown option --fast"},
  };
  // The reason only has to occur somewhere in the message, but the message must hold exactly one
  // newline and normal output must stay empty. The number cases cover values just outside a range,
  // such as 0 frames, as well as trailing letters, as in 4x.
  for (const Case& c : cases) {
    const CommandResult r = run(c.words);
    EXPECT_EQ(r.status, kExitBadUsage) << c.reason;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // Asking for help is no usage error, so its text goes to normal output and the status is
  // success.
  const CommandResult help = run({"--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_NE(help.out.find("wtpfli encode"), std::string::npos);
  EXPECT_EQ(help.out.find("not available"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("OUT_DIR/0001.png"), std::string::npos) << "what decode writes";
}

TEST_F(WtpfliTest, InfoReportsAcceptedAndRefusedFiles) {
  const std::vector frames{test::bandedFrame(), test::filledFrame(0)};
  auto bytes = encodeFli(frames);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before any command opens it.
  std::ofstream(path("good.fli"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // The magic 0xAF11 is stored low byte first at offsets 4 and 5, so this turns it into 0xAF12.
  // The rest of the bytes stay as in the accepted file, which ties the refusal to the magic alone.
  bytes[4] = 0x12;  // header magic
  std::ofstream(path("bad.fli"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  const CommandResult good = run({"info", path("good.fli")});
  EXPECT_EQ(good.status, kExitOk) << good.err;
  // Two frames go in and three are stored, because the encoder adds a ring frame after the last.
  // The chunk counts cover all three: one black and two byte runs.
  for (const char* part : {"frames counted: 2", "frames in file: 3 (ring frame present)",
                           "chunk 13 (black): 1", "chunk 15 (byte run): 2", "accepts it"}) {
    EXPECT_NE(good.out.find(part), std::string::npos) << part << " in\n" << good.out;
  }
  const CommandResult bad = run({"info", path("bad.fli")});
  EXPECT_EQ(bad.status, kExitFailed);
  EXPECT_NE(bad.err.find("not 0xAF11"), std::string::npos) << bad.err;
  const CommandResult missing = run({"info", path("none.fli")});
  EXPECT_EQ(missing.status, kExitFailed);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

// The PNG route gives exactly the file the encoder makes from the frames themselves.
TEST_F(WtpfliTest, EncodeOfAPngFolderMatchesTheFrames) {
  const auto frames = writeFrames(3);
  const CommandResult r = run({"encode", path("frames"), path("out.fli"), "--speed", "9"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  std::ifstream in(path("out.fli"), std::ios::binary);
  const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
  // The speed must be the same 9 on both sides, as the whole files are compared byte for byte.
  EXPECT_EQ(written, encodeFli(frames, {.speed = 9}));
}

TEST_F(WtpfliTest, EncodeRefusesBadFolders) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& frames);
    const char* error;
  };
  // The colour and size cases each break one rule only: the RGB picture has the right 320x200
  // size, and the 64x40 picture does have a palette. For the text file only the file name in the
  // message is fixed, not the reason that follows it.
  const Case cases[] = {
      {"empty folder", [](const fs::path&) {}, "no 0001.png"},
      {"gap",
       [](const fs::path& f) {
         writeIndexedPng(f / "0001.png", test::filledFrame(1));
         writeIndexedPng(f / "0003.png", test::filledFrame(1));
       },
       "frame 2 is missing"},
      {"colour PNG",
       [](const fs::path& f) { writeOtherPng(f / "0001.png", 320, 200, PNG_COLOR_TYPE_RGB); },
       "not a palette"},
      {"wrong size",
       [](const fs::path& f) { writeOtherPng(f / "0001.png", 64, 40, PNG_COLOR_TYPE_PALETTE); },
       "64x40, not 320x200"},
      {"not a PNG", [](const fs::path& f) { std::ofstream(f / "0001.png") << "hello"; },
       "0001.png: "},
  };
  for (const Case& c : cases) {
    // The folder is emptied for each case; otherwise the 0001.png and 0003.png of the gap case
    // would still be there for the next one.
    fs::remove_all(dir / "frames");
    fs::create_directories(dir / "frames");
    c.prepare(dir / "frames");
    const CommandResult r = run({"encode", path("frames"), path("out.fli")});
    EXPECT_EQ(r.status, kExitFailed) << c.name;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << ": " << r.err;
  }
  const CommandResult r = run({"encode", path("nowhere"), path("out.fli")});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_NE(r.err.find("not a folder"), std::string::npos) << r.err;
}

// Every command that reads an FLI takes regular files only, so nothing waits on a pipe or
// reads a device without end, and nothing larger than the format's 32-bit size.
TEST_F(WtpfliTest, FliInputThatIsNoRegularFileIsRefusedBeforeItIsRead) {
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a command
  // that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(path("pipe.fli").c_str(), 0600), 0);
  std::ofstream(path("huge.fli")) << "x";
  // One byte past the limit, 4294967296 in all, is the smallest size that must be refused.
  fs::resize_file(path("huge.fli"), kMaxFliFileBytes + 1);  // sparse: nothing is written
  struct Case {
    std::string file;
    const char* reason;
  };
  const Case cases[] = {
      {"/dev/zero", "a device, not an FLI file"},
      {path("pipe.fli"), "a pipe, not an FLI file"},
      {path("frames"), "a folder, not an FLI file"},
      {path("huge.fli"), "larger than an FLI file can be (4294967295 bytes)"},
  };
  for (const Case& c : cases) {
    // Each file goes through all three reading commands, twelve runs in total, and each must give
    // the same message.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"info", c.file},
                                                  {"decode", c.file, path("out")},
                                                  {"export", c.file, path("out.gif")}}) {
      const CommandResult r = run(words);
      EXPECT_EQ(r.status, kExitFailed) << words[0] << " " << c.file;
      // The whole line is compared, with the path passed through echoedPath as the expected form
      // of a file name in a message.
      EXPECT_EQ(r.err, "wtpfli: " + platform::echoedPath(c.file) + ": " + c.reason + "\n")
          << words[0];
    }
  }
  EXPECT_FALSE(fs::exists(path("out"))) << "no folder made for a file refused";
  EXPECT_FALSE(fs::exists(path("out.gif")));
}

// A file that cannot be opened reads as an empty string, which differs from the texts the link
// test expects.
std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Links already in the output's place are replaced as names, never written through.
TEST_F(WtpfliTest, OutputsReplaceLinksWithoutFollowingThem) {
  const auto frames = writeFrames(2);
  std::ofstream(path("elsewhere.txt")) << "keep";
  std::ofstream(path("hard.txt")) << "keep too";
  fs::create_directories(dir / "out");
  fs::create_symlink(path("elsewhere.txt"), dir / "out/0001.png");
  fs::create_hard_link(path("hard.txt"), dir / "out/0002.png");
  fs::create_symlink(path("elsewhere.txt"), path("linked.fli"));

  // Encode has to come first: it replaces the symbolic link with a real FLI file, which the decode
  // below then takes as its input.
  const CommandResult encoded = run({"encode", path("frames"), path("linked.fli")});
  ASSERT_EQ(encoded.status, kExitOk) << encoded.err;
  EXPECT_FALSE(fs::is_symlink(path("linked.fli")));
  const CommandResult decoded = run({"decode", path("linked.fli"), path("out")});
  ASSERT_EQ(decoded.status, kExitOk) << decoded.err;

  EXPECT_EQ(contentOf(path("elsewhere.txt")), "keep");
  EXPECT_EQ(contentOf(path("hard.txt")), "keep too");
  for (const char* name : {"out/0001.png", "out/0002.png"}) {
    EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
    // Writing in place through the hard link would leave the count at 2. The count follows
    // symbolic links, so the check above it is needed as well.
    EXPECT_EQ(fs::hard_link_count(dir / name), 1u) << name;
  }
  EXPECT_EQ(readIndexedPng(dir / "out/0002.png").pixels, frames[1].pixels);
}

TEST(IndexedPngTest, SixBitLevelsSurviveTheEightBitPalette) {
  // All 64 levels must come back unchanged, so a palette can pass through a PNG without drifting.
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(sixBitFromEight(eightBitFromSix(static_cast<std::uint8_t>(v))), v);
  }
  struct Case {
    std::uint8_t eight;
    std::uint8_t six;
  };
  // The expected values match rounding eight * 63 / 255 to the nearest level: 2 gives 0.49 and so
  // 0, 3 gives 0.74 and so 1. Dropping the two low bits instead would turn 3 into 0.
  for (const Case c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{128, 32}, Case{251, 62},
                       Case{254, 63}, Case{255, 63}}) {
    // The braces make an int of the byte, so a failure prints a number and not a character.
    EXPECT_EQ(sixBitFromEight(c.eight), c.six) << int{c.eight};
  }
}

}  // namespace
}  // namespace wtp1::fli

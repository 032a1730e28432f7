// wtpfli import on clips that ffmpeg makes at test time: what the game's player shows against
// the source as ffmpeg scales it, against the palette route by hand, and the refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fli/fli_examine.hpp"
#include "fli/fli_format.hpp"
#include "support/temp_folder.hpp"
#include "video_clip_support.hpp"
#include "wtpfli/commands.hpp"
#include "wtpfli/import_palette.hpp"
#include "wtpfli/import_timing.hpp"

namespace wtp1::fli {
namespace {

namespace fs = std::filesystem;
using test::RgbPicture;

// What one run of the command gave back. The tests read the status first, then look in the two
// texts for the phrases they expect.
struct CommandResult {
  int status;
  std::string out;
  std::string err;
};

// Runs the command in the test process, with its output caught. The views point into words, which
// lives until the call is over.
CommandResult wtpfli(std::vector<std::string> words) {
  std::vector<std::string_view> args(words.begin(), words.end());
  std::ostringstream out;
  std::ostringstream err;
  const int status = runWtpfli(args, out, err);
  return {status, out.str(), err.str()};
}

std::uintmax_t fileSize(const fs::path& file) {
  return fs::file_size(file);
}

// Bare pixels, one picture after another with no header, so whoever reads the file has to be told
// the size, format and rate, as byHand does.
void writeRaw(const fs::path& file, const std::vector<RgbPicture>& pictures) {
  std::ofstream out(file, std::ios::binary);
  for (const RgbPicture& p : pictures) {
    out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
  }
}

// A PNG whose header says it is width x height, with a token of picture data after it: the
// size is all a reader learns before it sets about the picture.
void writePngHeaderOfSize(const fs::path& file, std::uint32_t width, std::uint32_t height) {
  // CRC-32 as PNG wants it, lowest bit first, begun and ended with all bits turned. The cast
  // matters: a char may be signed, and a byte such as 0x89 would otherwise spread its sign over
  // the upper 24 bits.
  const auto crc = [](const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) {
      c ^= static_cast<std::uint8_t>(b);
      // 0u - (c & 1u) is all ones when the low bit is set and 0 when it is not, so the polynomial
      // is applied without a branch.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  // PNG stores numbers with the high byte first: 15000 becomes 00 00 3A 98.
  const auto word = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  // The length counts the data alone, while the checksum covers the type as well. A wrong checksum
  // could get the file refused as broken before its size is looked at.
  const auto chunk = [&](const std::string& type, const std::string& data) {
    return word(static_cast<std::uint32_t>(data.size())) + type + data + word(crc(type + data));
  };
  std::ofstream out(file, std::ios::binary);
  // The lengths 5 and 9 are given because the literals contain zero bytes; without them the
  // strings would stop at the first zero. The header declares 8-bit RGB.
  out << "\x89PNG\r\n\x1A\n"
      << chunk("IHDR", word(width) + word(height) + std::string("\x08\x02\x00\x00\x00", 5))
      << chunk("IDAT", std::string("\x78\x9C\x63\x00\x00\x00\x01\x00\x01", 9)) << chunk("IEND", "");
}

std::vector<std::uint8_t> fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The clips are made in a folder of the test's own, so tests may use the same file names. Without
// ffmpeg they are skipped, not failed.
class WtpfliImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::haveFfmpeg()) GTEST_SKIP() << "no ffmpeg command to make the clips";
  }
  fs::path at(const std::string& name) const { return folder_.root() / name; }

  wtp1::test::TempFolder folder_{"wtpfli-import"};
};

// The route by hand: ffmpeg's palettegen over the whole clip and paletteuse with its default
// dither, then wtpfli encode. Returns the FLI file.
fs::path byHand(const fs::path& work, const std::vector<RgbPicture>& reference) {
  const fs::path raw = work / "reference.rgb";
  // Single pictures in a folder, numbered with leading zeros so that the order of the names is the
  // order of the frames.
  const fs::path pngs = work / "pngs";
  fs::create_directories(pngs);
  writeRaw(raw, reference);
  // The input is already one picture a tick. The split is needed because the pictures are used
  // twice: once to gather the palette over the whole clip, once to be drawn with it.
  test::runFfmpeg("-f rawvideo -pix_fmt rgb24 -s 320x200 -r 18.2 -i " + raw.string() +
                  " -vf 'split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse' " +
                  (pngs / "%04d.png").string());
  const fs::path fli = work / "HAND.FLI";
  EXPECT_EQ(wtpfli({"encode", pngs.string(), fli.string()}).status, 0);
  return fli;
}

TEST_F(WtpfliImportTest, ANaturalClipLooksBetterThanThePaletteRouteByHandAndIsNoLarger) {
  // The environment variable allows a longer comparison than the usual two seconds. The clip and
  // the expected number of ticks both follow from it.
  const double seconds =
      std::getenv("WTP1_IMPORT_SECONDS") ? std::atof(std::getenv("WTP1_IMPORT_SECONDS")) : 2.0;
  const fs::path clip = at("zoom.mp4");
  test::makeClip(clip, "mandelbrot=s=640x480:rate=25", seconds);
  const fs::path fli = at("ZOOM.FLI");
  const CommandResult result = wtpfli({"import", clip.string(), fli.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto decoded = test::decodedThroughPlayer(fli);
  // The clip has 25 pictures a second and the player shows one a tick, so the source is sampled at
  // the ticks before the two can be compared picture by picture.
  const auto reference =
      test::atTicks(test::ffmpegFrames(clip), 25, static_cast<int>(decoded.size()));
  ASSERT_EQ(decoded.size(), static_cast<std::size_t>(ticksIn(seconds)));
  // The route by hand gets the same sampled pictures that both results are measured against, so
  // timing plays no part in the comparison.
  const fs::path hand = byHand(folder_.root(), reference);
  const double ours = test::psnr(decoded, reference);
  const double theirs = test::psnr(test::decodedThroughPlayer(hand), reference);
  std::cout << "import: " << ours << " dB, " << fileSize(fli) << " bytes; by hand: " << theirs
            << " dB, " << fileSize(hand) << " bytes\n";
  // Quality and size are tested together, as either could be had at the cost of the other.
  EXPECT_GE(ours, theirs);
  EXPECT_LE(fileSize(fli), fileSize(hand));
}

TEST_F(WtpfliImportTest, EachKindOfClipShowsAsItsSourceAtTheTicks) {
  // One clip and the picture it should give. start and seconds must agree with what args ask of
  // the import, since the expected frames are worked out from them.
  struct Case {
    const char* what;
    std::string file;
    std::string source;
    std::string clipOptions;        // for ffmpeg when making the clip
    std::vector<std::string> args;  // for the import
    std::string reference;          // ffmpeg's filter for the same picture
    double start = 0;
    double seconds = 1.5;  // of the import
  };
  // The screen is 4:3 however many pixels it has. Of 320x180, cropping keeps 240x180; padding
  // fills the width and takes 3/4 of the 200 rows, 150, with 25 black above and below. The 240x240
  // clip with pixels of 4:3 is already the shape of the screen and loses nothing.
  const Case cases[] = {
      {"H.264 in MP4", "a.mp4", "testsrc2=s=160x120:rate=25", "", {}, "scale=320:200"},
      {"VP8 in WebM", "b.webm", "testsrc2=s=160x120:rate=25", "", {}, "scale=320:200"},
      {"VP9 in Matroska", "c.mkv", "testsrc2=s=160x120:rate=25", "", {}, "scale=320:200"},
      {"an animated GIF", "d.gif", "mandelbrot=s=160x120:rate=25", "", {}, "scale=320:200"},
      {"16:9 cropped", "e.mp4", "testsrc2=s=320x180:rate=25", "", {}, "crop=240:180,scale=320:200"},
      {"16:9 padded",
       "f.mp4",
       "testsrc2=s=320x180:rate=25",
       "",
       {"--fit", "pad"},
       "scale=320:150,pad=320:200:0:25"},
      {"wide pixels", "g.mp4", "testsrc2=s=240x240:rate=25", "-vf setsar=4/3", {}, "scale=320:200"},
      {"a part from 0.5 s on",
       "h.mp4",
       "testsrc2=s=160x120:rate=25",
       "",
       {"--start", "0.5", "--length", "0.8"},
       "scale=320:200",
       0.5,
       0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path clip = at(c.file);
    test::makeClip(clip, c.source, 2.0, c.clipOptions);
    const fs::path fli = at("CLIP.FLI");
    // --force, because the cases write the same output file one after another.
    std::vector<std::string> words = {"import", clip.string(), fli.string(), "--force"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    // The clips last 2 s and the import 1.5 s unless the case says otherwise, which keeps the end
    // of the clip out of the comparison.
    if (std::ranges::find(c.args, "--length") == c.args.end()) {
      words.insert(words.end(), {"--length", "1.5"});
    }
    const CommandResult result = wtpfli(words);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto decoded = test::decodedThroughPlayer(fli);
    ASSERT_EQ(decoded.size(), static_cast<std::size_t>(ticksIn(c.seconds)));
    const auto source = test::ffmpegFrames(clip, c.reference);
    const int ticks = static_cast<int>(decoded.size());
    const double onTime = test::psnr(decoded, test::atTicks(source, 25, ticks, c.start));
    // The same frames a tick late: a fault in the resampling would look like this.
    const double late = test::psnr(decoded, test::atTicks(source, 25, ticks, c.start + 0.055));
    std::cout << c.what << ": " << onTime << " dB (a tick late " << late << " dB)\n";
    // The floor alone would not prove the timing, as neighbouring frames resemble each other; the
    // import must also be clearly closer to the right frames than to those one tick on.
    EXPECT_GE(onTime, 30.0);
    EXPECT_GT(onTime, late + 3);
  }
}

TEST_F(WtpfliImportTest, AClipMarkedAsTurnedIsShownTurned) {
  const fs::path plain = at("plain.mp4");
  test::makeClip(plain, "testsrc2=s=160x120:rate=25", 1.0);
  const fs::path clip = at("turned.mp4");
  // The coded pictures are copied as they are and only the mark in the file changes, so an import
  // that ignored the mark would show the clip lying on its side.
  test::runFfmpeg("-i " + plain.string() + " -c copy -metadata:s:v rotate=90 " + clip.string());
  const fs::path fli = at("TURNED.FLI");
  ASSERT_EQ(wtpfli({"import", clip.string(), fli.string(), "--fit", "pad"}).status, 0);
  const auto decoded = test::decodedThroughPlayer(fli);
  // ffmpeg turns it as the file says: upright it is 120x160, 180x200 on the screen.
  const auto upright = test::ffmpegFrames(clip, "scale=180:200,pad=320:200:70:0");
  // Turned by a half on top, which is what a quarter turn in the wrong direction would show. The
  // picture is 180 wide and centred, with (320 - 180) / 2 = 70 columns at each side.
  const auto otherWay = test::ffmpegFrames(clip, "hflip,vflip,scale=180:200,pad=320:200:70:0");
  const int ticks = static_cast<int>(decoded.size());
  const double turned = test::psnr(decoded, test::atTicks(upright, 25, ticks));
  EXPECT_GE(turned, 27.0);
  EXPECT_GT(turned, test::psnr(decoded, test::atTicks(otherWay, 25, ticks)) + 6);
}

TEST_F(WtpfliImportTest, ACutGetsAPaletteOfItsOwnAtItsFirstFrameOnly) {
  // One second of a warm test pattern, then one of a cold zoom.
  const fs::path clip = at("cut.mp4");
  test::makeClip(clip,
                 "testsrc2=s=160x120:rate=25:d=1,hue=h=30[a];mandelbrot=s=160x120:rate=25,"
                 "trim=duration=1,setpts=PTS-STARTPTS,hue=h=200[b];[a][b]concat[out0]",
                 2.0);
  const fs::path fli = at("CUT.FLI");
  const CommandResult result = wtpfli({"import", clip.string(), fli.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  // The number of scenes the import says it found; the check of the colour chunks below shows that
  // the file was written to match.
  EXPECT_NE(result.out.find("(2 scenes)"), std::string::npos) << result.out;
  const std::vector<std::uint8_t> bytes = fileBytes(fli);
  const FliInfo info = inspectFli(bytes);
  std::vector<std::size_t> withColours;
  for (std::size_t i = 0; i < info.frameCount; ++i) {
    // A frame that carries a colour chunk changes the palette. Only the first frame and the first
    // tick of the second scene may do so.
    const auto& types = info.frames[i].chunkTypes;
    if (std::ranges::find(types, chunk::kColour) != types.end()) withColours.push_back(i);
  }
  EXPECT_EQ(withColours, (std::vector<std::size_t>{0, static_cast<std::size_t>(ticksIn(1.0))}));
  // The game draws in a colour of each palette that is not in its picture, and paints the
  // set-up page and the border in entry 0, black whatever the clip's colours.
  const auto frames = test::indexedThroughPlayer(fli);
  for (const std::size_t first : withColours) {
    const std::uint8_t drawing = drawingColourIndex(frames[first].palette);
    // The count must be exactly 0: a pixel of the picture in this entry would have the very colour
    // that is meant to stand out from it.
    EXPECT_EQ(std::ranges::count(frames[first].pixels, drawing), 0) << first;
    EXPECT_EQ(frames[first].palette[0], (Rgb{0, 0, 0})) << first;
  }
}

TEST_F(WtpfliImportTest, PicturesHeldForSeveralTicksShowAtEachOfThemInEveryScene) {
  // Five pictures a second, each on screen for three or four ticks, and a cut after 1.5 s.
  const fs::path clip = at("slow.mp4");
  // The second half is the same pattern in negative and with its hue turned, so the change between
  // the halves is a clear cut.
  test::makeClip(clip,
                 "testsrc2=s=160x120:rate=5:d=1.5,hue=h=30[a];testsrc2=s=160x120:rate=5:d=1.5,"
                 "negate,hue=h=200[b];[a][b]concat[out0]",
                 3.0);
  const fs::path fli = at("SLOW.FLI");
  const CommandResult result = wtpfli({"import", clip.string(), fli.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("(2 scenes)"), std::string::npos) << result.out;
  const std::vector<std::uint8_t> bytes = fileBytes(fli);
  const FliInfo info = inspectFli(bytes);
  EXPECT_TRUE(info.accepted) << info.reason;
  // The ring frame leads from the last picture back to the first when the animation loops. It is
  // not part of frameCount, which equals the pictures of one pass through the player.
  EXPECT_TRUE(info.ringFrame);
  EXPECT_EQ(info.headerFileSize, bytes.size());
  ASSERT_EQ(info.frameCount, static_cast<std::size_t>(ticksIn(3.0)));
  const auto decoded = test::decodedThroughPlayer(fli);
  ASSERT_EQ(decoded.size(), info.frameCount);
  const auto source = test::ffmpegFrames(clip);
  const int ticks = static_cast<int>(decoded.size());
  const double onTime = test::psnr(decoded, test::atTicks(source, 5, ticks));
  // Pictures read back out of their order, or ticks handed to the wrong one, would look like
  // the clip a picture late.
  const double late = test::psnr(decoded, test::atTicks(source, 5, ticks, 0.2));
  std::cout << "held pictures: " << onTime << " dB (a picture late " << late << " dB)\n";
  EXPECT_GE(onTime, 30.0);
  EXPECT_GT(onTime, late + 3);
}

TEST_F(WtpfliImportTest, StillPartsOfAClipKeepTheirIndexesInEveryFrame) {
  // A test pattern moving across still colour bars.
  const fs::path clip = at("still.mp4");
  test::makeClip(clip,
                 "smptebars=s=320x240:rate=25[bars];testsrc2=s=96x72:rate=25[box];"
                 "[bars][box]overlay=x=t*100:y=80[out0]",
                 2.0);
  const fs::path fli = at("STILL.FLI");
  ASSERT_EQ(wtpfli({"import", clip.string(), fli.string()}).status, 0);
  const auto frames = test::indexedThroughPlayer(fli);
  const auto source = test::atTicks(test::ffmpegFrames(clip), 25, static_cast<int>(frames.size()));
  // Pixels whose source colour stays within 2 of the first frame's in every frame.
  std::vector<bool> still(kPixelCount, true);
  // One channel that strays is enough to take the pixel out; i counts bytes, three to a pixel, so
  // i / 3 is the pixel.
  for (const RgbPicture& picture : source) {
    for (std::size_t i = 0; i < picture.size(); ++i) {
      if (std::abs(picture[i] - source.front()[i]) > 2) still[i / 3] = false;
    }
  }
  const auto stillCount = std::count(still.begin(), still.end(), true);
  // The test would pass with no still pixels at all, so it first makes sure that they fill more
  // than half of the picture.
  ASSERT_GT(stillCount, static_cast<long>(kPixelCount / 2)) << "the clip has still parts";
  int changed = 0;
  for (const IndexedFrame& frame : frames) {
    for (std::size_t p = 0; p < kPixelCount; ++p) {
      // Indexes are compared and not colours: two entries may look almost the same, and a pixel
      // switching between them would still have to be stored again in each frame. The condition
      // adds 1 or 0.
      changed += still[p] && frame.pixels[p] != frames.front().pixels[p];
    }
  }
  EXPECT_EQ(changed, 0) << "of " << stillCount << " still pixels in " << frames.size() << " frames";
}

TEST_F(WtpfliImportTest, BadInputsAreRefusedInOneLineWithNothingLeftBehind) {
  const fs::path clip = at("good.mp4");
  test::makeClip(clip, "testsrc2=s=64x48:rate=25", 0.5);
  const fs::path text = at("notes.mp4");
  std::ofstream(text) << "not a video at all\n";
  const fs::path sound = at("sound.wav");
  test::runFfmpeg("-f lavfi -i sine=frequency=440 -t 0.5 " + sound.string());
  const fs::path existing = at("EXISTS.FLI");
  std::ofstream(existing) << "keep me";
  // A folder with the name of an output file. It also makes "out", where most of the cases try to
  // write and where leftovers are counted.
  fs::create_directories(at("out/DIR.FLI"));
  const fs::path pipe = at("pipe.mp4");
  // Opening a pipe to read waits until someone opens it to write, and here nobody does: an import
  // that tried it would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path huge = at("huge.png");
  // 15000 x 15000 is 225 million pixels, 675 MB as RGB, declared by a file of a few dozen bytes.
  // The import has to refuse by the declared size.
  writePngHeaderOfSize(huge, 15000, 15000);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string output;
    std::string message;  // a part of the line
  };
  const Case cases[] = {
      {"a file that is not there", {at("missing.mp4").string()}, "out/A.FLI", "cannot read"},
      {"a file that is no video", {text.string()}, "out/B.FLI", "cannot read"},
      {"a file without a video stream", {sound.string()}, "out/C.FLI", "no video stream"},
      {"a folder", {at("out").string()}, "out/D.FLI", "a folder"},
      {"a pipe, which would wait for a writer", {pipe.string()}, "out/G.FLI", "no regular file"},
      {"a protocol of the libraries, not a file",
       {"concat:" + clip.string() + "|" + clip.string()},
       "out/H.FLI",
       "cannot read"},
      {"a picture too large to take", {huge.string()}, "out/I.FLI", "larger than"},
      {"a start after the end", {clip.string(), "--start", "5"}, "out/E.FLI", "no video frames"},
      {"a folder that is not there", {clip.string()}, "nowhere/F.FLI", "cannot write"},
      {"an output that exists", {clip.string()}, "EXISTS.FLI", "exists already"},
      {"an output that is a folder", {clip.string(), "--force"}, "out/DIR.FLI", "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> words = {"import", c.args.front(), at(c.output).string()};
    // The input comes first in args and the output has to follow it, so the remaining words, the
    // options, go on after both.
    words.insert(words.end(), c.args.begin() + 1, c.args.end());
    // Counted before each run, since the folder is not empty to begin with. A default iterator is
    // the end of the listing.
    const auto before = std::distance(fs::directory_iterator(at("out")), {});
    const CommandResult result = wtpfli(words);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(at("out")), {}), before) << "a file left";
  }
  std::ifstream kept(existing);
  // Read before the forced run below, which is allowed to replace the file.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  EXPECT_EQ(wtpfli({"import", clip.string(), existing.string(), "--force"}).status, 0);
  // The header of an FLI takes 128 bytes, so a larger file holds frames as well.
  EXPECT_GT(fs::file_size(existing), 128u);
  for (const auto& entry : fs::directory_iterator(folder_.root())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file left";
  }
}

// An import that could not keep all of the clip says what it left out, a line each, and still
// writes the file; one that kept everything says nothing.
TEST_F(WtpfliImportTest, WhatAnImportCouldNotKeepIsSaid) {
  const fs::path plain = at("plain.mp4");
  test::makeClip(plain, "testsrc2=s=64x48:rate=25", 1.0);
  const fs::path longer = at("long.mp4");
  // Tiny pictures at a low rate, because only the length matters here: it must lie beyond 60 s.
  test::makeClip(longer, "color=c=navy:s=32x24:rate=5", 63.0);
  const fs::path whole = at("whole.mp4");
  // With +faststart the index stands at the front of the file. The half that is left after the cut
  // then still says how long the clip should be and where its frames are; with the index at the
  // end the file could not be opened at all.
  test::makeClip(whole, "testsrc2=s=320x240:rate=25", 6.0, "-movflags +faststart");
  const fs::path cut = at("cut.mp4");  // the frames of its first half, where it says six seconds
  fs::copy_file(whole, cut);
  fs::resize_file(cut, fs::file_size(whole) / 2);
  const fs::path sound = at("sound.mp4");
  test::runFfmpeg("-f lavfi -i testsrc2=s=64x48:rate=25 -f lavfi -i sine=frequency=440 -t 1 " +
                  sound.string());
  const fs::path upright = at("upright.mp4");
  test::makeClip(upright, "testsrc2=s=48x96:rate=25", 1.0);
  // One clip, the options and what should be said. Two of the cases repeat a clip with an option
  // that settles the matter, and the remark must then be gone: whoever asks for 62 s need not be
  // told that the rest is missing.
  struct Case {
    const char* what;
    fs::path clip;
    std::vector<std::string> options;
    std::string said;  // a part of the one line; empty: nothing at all
  };
  const Case cases[] = {
      {"everything kept", plain, {}, ""},
      {"a clip beyond 60 s", longer, {}, "kept the first 60 s of the 63 s"},
      {"the same with its length given", longer, {"--length", "62"}, ""},
      {"a file cut off", cut, {}, "the file is damaged or cut off"},
      {"a sound track", sound, {}, "the sound is not kept"},
      {"an upright picture cropped", upright, {}, "--fit pad keeps it whole"},
      {"the same padded", upright, {"--fit", "pad"}, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new name for each case, so that no run meets an output that exists.
    const fs::path out = at("OUT" + std::to_string(n++) + ".FLI");
    // --quiet is given on purpose: the remarks have to come through in spite of it.
    std::vector<std::string> words = {"import", "--quiet", c.clip.string(), out.string()};
    words.insert(words.end(), c.options.begin(), c.options.end());
    const CommandResult result = wtpfli(words);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(out));
    // The silent cases want the error text entirely empty, so a stray remark of another kind fails
    // them as well.
    if (c.said.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
  }
}

// The hidden temporary files beside an output, by name.
std::vector<std::string> temporariesOf(const fs::path& target) {
  std::vector<std::string> names;
  // For OUT.FLI this is ".OUT.FLI.", so neither the finished output nor the temporary files of
  // another output match.
  const std::string prefix = "." + target.filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(target.parent_path())) {
    const std::string name = entry.path().filename().string();
    // A search that may only start at 0, so it tests for the beginning of the name and nothing
    // else.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  // A directory is listed in no fixed order; sorted, the names can be compared with a list.
  std::sort(names.begin(), names.end());
  return names;
}

// An import or export ended by a signal takes its temporary file with it.
TEST_F(WtpfliImportTest, AnInterruptedImportLeavesNoPartialFile) {
  const fs::path clip = at("long.mp4");
  // Forty seconds of video, so that the import is still at work when the signal comes; the fast
  // preset only shortens the making of the clip.
  test::makeClip(clip, "testsrc2=s=320x240:rate=25", 40.0, "-preset ultrafast");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path target = at("LONG.FLI");
    // A process of its own, as the signal would otherwise end the test program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // If the tool cannot be started, the child leaves by _exit, which runs no clean-up of the test
    // program it is a copy of; the temporary folder still belongs to the parent.
    if (child == 0) {
      const std::string tool = std::string(WTP1_TOOLS_DIR) + "/wtpfli";
      ::execl(tool.c_str(), tool.c_str(), "import", "--quiet", clip.c_str(), target.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Once the output is being written.
    for (int i = 0; i < 2000 && temporariesOf(target).empty(); ++i) ::usleep(5'000);
    // The wait above lasts up to 2000 times 5 ms, ten seconds. A signal sent before the file
    // exists would prove nothing about its removal.
    ASSERT_FALSE(temporariesOf(target).empty()) << "the import never began to write";
    ::kill(child, signal);
    int status = 0;
    // Waiting for the child comes before the look at the folder, as the file may still be there
    // while the tool is clearing up.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The tool must die of the signal itself and not leave with a status of its own, so that a
    // calling shell sees that it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(temporariesOf(target), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(target));
  }
}

// One that was killed outright leaves its file; the next run for the same output takes it away,
// but not the file of a run still writing (which holds a lock on it), nor a link.
TEST_F(WtpfliImportTest, TheNextRunClearsAKilledRunsPartialFileOnly) {
  const fs::path clip = at("short.mp4");
  test::makeClip(clip, "testsrc2=s=64x48:rate=25", 0.3);
  const fs::path target = at("OUT.FLI");
  // This one has no lock on it, which is how the next run knows that its writer is gone.
  std::ofstream(at(".OUT.FLI.k1lled")) << "left by a kill -9";
  std::ofstream(at(".OUT.FLI.wr1tng")) << "still being written";
  // The lock belongs to this opening of the file, so the run, which opens it anew, finds it taken
  // although it is in the same process. It is held until the run is over.
  const int writing = ::open(at(".OUT.FLI.wr1tng").c_str(), O_RDONLY);
  ASSERT_GE(writing, 0);
  ASSERT_EQ(::flock(writing, LOCK_EX), 0);
  std::ofstream(at("keep.txt")) << "keep me";
  // The link has a fitting name but is no file of a run; neither it nor the file it points to may
  // be touched.
  fs::create_symlink(at("keep.txt"), at(".OUT.FLI.l1nked"));
  // Seven characters after the last dot where the others have six, so it is not taken for a
  // temporary file of the tool.
  std::ofstream(at(".OUT.FLI.notours")) << "another name";
  ASSERT_EQ(wtpfli({"import", "--quiet", clip.string(), target.string()}).status, 0);
  ::close(writing);
  EXPECT_EQ(temporariesOf(target),
            (std::vector<std::string>{".OUT.FLI.l1nked", ".OUT.FLI.notours", ".OUT.FLI.wr1tng"}));
  EXPECT_TRUE(fs::exists(at("keep.txt")));
}

// Needs no clips and so runs without ffmpeg. None of the inputs is made here, and the status is
// still 2 and not 1: the command line is judged before the input is opened.
TEST(WtpfliImportOptions, BadCommandLinesAreUsageErrors) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"import", "a.mp4"},
        {"import", "a.mp4", "B.FLI", "--fit", "fill"},
        {"import", "a.mp4", "B.FLI", "--start", "-1"},
        {"import", "a.mp4", "B.FLI", "--length", "0"},
        {"import", "a.mp4", "B.FLI", "--length"},
        {"import", "a.mp4", "B.FLI", "--dither", "2"},
        {"import", "a.mp4", "B.FLI", "--keep", "1.5"},
        {"import", "a.mp4", "B.FLI", "--loud"},
        {"import", "a.mp4", "B.FLI", "--start", "1", "--start", "2"},
        {"import", "a.mp4", "B.GIF"},
        {"import", "a.mp4", "B"}}) {
    const CommandResult result = wtpfli(words);
    EXPECT_EQ(result.status, 2) << words.back();
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // The names have no folder, so an output would have landed in the working directory.
    EXPECT_FALSE(fs::exists("B.FLI"));
  }
}

}  // namespace
}  // namespace wtp1::fli

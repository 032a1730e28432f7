#pragma once
// Video clips for the import tests, made at test time by the ffmpeg command-line tool from its
// own generated sources, and the figures the tests compare: the source as ffmpeg scales it,
// the animation as the game's player decodes it, PSNR between the two.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fli/fli_writer.hpp"

namespace wtp1::fli::test {

using RgbPicture = std::vector<std::uint8_t>;  // 320x200 RGB, row by row

bool haveFfmpeg();

// Runs ffmpeg with the arguments (paths without quotes or spaces); throws on failure.
void runFfmpeg(const std::string& arguments);

// `seconds` of a lavfi source such as "testsrc2=s=160x120:rate=25", encoded as the file's
// extension says: .mp4 (H.264), .webm (VP9), .gif.
void makeClip(const std::filesystem::path& file, const std::string& source, double seconds,
              const std::string& extraOutputOptions = "");

// Every frame of the clip through ffmpeg's filter (scaling to 320x200 by default), as pictures
// of `pictureBytes`.
std::vector<RgbPicture> ffmpegFrames(const std::filesystem::path& clip,
                                     const std::string& filter = "scale=320:200",
                                     std::size_t pictureBytes = 320 * 200 * 3);

// What a command printed on its standard output.
std::string outputOf(const std::string& command);

// The source frame on screen at a tick, for a clip of `rate` frames a second from 0 whose
// ticks start at `start` seconds.
int sourceFrameAtTick(int tick, double rate, double start = 0);

// The reference frames picked at ticks 0 .. ticks-1.
std::vector<RgbPicture> atTicks(const std::vector<RgbPicture>& frames, double rate, int ticks,
                                double start = 0);

// One pass of an FLI file through the game's player, as its indexes and palettes.
std::vector<IndexedFrame> indexedThroughPlayer(const std::filesystem::path& fli);

// One pass of an FLI file through the game's player, as RGB of its 6-bit DAC.
std::vector<RgbPicture> decodedThroughPlayer(const std::filesystem::path& fli);

// PSNR in dB over all pictures and channels (one mean squared error for the whole clip).
double psnr(const std::vector<RgbPicture>& a, const std::vector<RgbPicture>& b);

}  // namespace wtp1::fli::test

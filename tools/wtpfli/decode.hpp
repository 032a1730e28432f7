#pragma once
// One pass of an animation as the game shows it: through the game's own FLI player and the
// VGA stand-in, frame by frame from the work page.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "fli/fli_writer.hpp"

namespace wtp1::fli {

struct DecodeResult {
  int framesDecoded = 0;
  bool complete = false;  // the whole pass (or the frames asked for) was decoded
  std::string reason;     // why the player refused the file or a frame
};

using FrameSink = std::function<void(int frameNumber, const IndexedFrame& frame)>;

// maxFrames 0 means the whole pass: frames 1 to the header's count, never the ring frame.
DecodeResult decodeWithPlayer(const std::filesystem::path& file, int maxFrames,
                              const FrameSink& sink);

}  // namespace wtp1::fli

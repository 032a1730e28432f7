/*
 * Plays an FLI file through the game's own player on a virtual PC and hands each finished picture
 * to a callback. The file's folder becomes drive C, the player draws into the VGA's work page, and
 * workPage turns that page and the DAC into an IndexedFrame. The result of inspectFli runs
 * alongside: it gives the frame count, the first bad frame and the wording of a refusal.
 */
#include "wtpfli/decode.hpp"

#include <optional>
#include <vector>

#include "display/display.hpp"
#include "fli/fli_examine.hpp"
#include "fli/fli_file.hpp"
#include "media/fli_player.hpp"
#include "media/play_command.hpp"
#include "platform/pc.hpp"
#include "text/draw_context.hpp"

namespace wtp1::fli {

namespace {

namespace fs = std::filesystem;

// The file as the DOS layer names it on a drive of its own folder.
std::optional<std::string> dosNameOf(platform::Dos& dos, const fs::path& file) {
  // The DOS name can differ from the host's, so the entries of the drive are compared as files,
  // not by spelling. A comparison that fails counts as no match.
  const fs::path wanted = fs::canonical(file);
  for (auto name = dos.findFirst("C:\\*.*"); name; name = dos.findNext()) {
    std::error_code ec;
    if (fs::equivalent(dos.hostPathOf("C:\\" + *name), wanted, ec)) return name;
  }
  return std::nullopt;
}

IndexedFrame workPage(const platform::Vga& vga) {
  IndexedFrame frame;
  frame.pixels.resize(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // In planar mode one address holds four neighbouring pixels, one in each plane. For x = 5, y
      // = 2 the offset is 2 * 80 + 1 = 161 into the page, and 5 & 3 selects plane 1.
      const auto offset = static_cast<std::size_t>(display::kWorkPage + y * 80 + x / 4);
      frame.pixels[static_cast<std::size_t>(y * 320 + x)] =
          vga.plane(static_cast<std::size_t>(x & 3))[offset];
    }
  }
  for (int i = 0; i < 256; ++i)
    frame.palette[static_cast<std::size_t>(i)] = vga.dacEntry(static_cast<std::uint8_t>(i));
  return frame;
}

// Counts from 1, so 0 can mean none: no frame in the play loop has that number. Frames beyond the
// header's count, such as the ring frame, are not looked at.
int firstBadFrame(const FliInfo& info) {
  for (std::size_t i = 0; i < info.frames.size() && i < info.frameCount; ++i) {
    if (!info.frames[i].problem.empty()) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace

DecodeResult decodeWithPlayer(const fs::path& file, int maxFrames, const FrameSink& sink) {
  const std::vector<std::uint8_t> bytes = readFliFile(file);
  const FliInfo info = inspectFli(bytes);

  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  platform::PcConfig config;
  const fs::path folder = fs::canonical(file).parent_path();
  config.dos.drives['C'] = folder;
  config.dos.gameFolder = folder;
  config.dos.saveFolder = fs::temp_directory_path() / "wtpfli-unused";
  platform::Pc pc(clock, std::move(config), audio);
  display::Display display(pc.vga, pc.timer());
  display.SetPlanarMode();
  text::DrawContext draw;
  media::FliPlayer player(pc, display, draw);

  DecodeResult result;
  const auto name = dosNameOf(pc.dos, file);
  if (!name) {
    result.reason = "the DOS layer cannot name the file";
    return result;
  }
  // The NUL is appended as a character of its own, so the string goes on after it: path,
  // terminator, then four more characters.
  const std::string animPath = "C:\\" + *name + '\0' + "   1";
  std::vector<std::uint8_t> workBuffer(media::kWorkBufferBytes);
  const int count = info.frameCount;
  const int wanted = maxFrames > 0 && maxFrames < count ? maxFrames : count;
  const int bad = firstBadFrame(info);
  std::int16_t command = media::play::kStart;
  for (int frame = 1; frame <= wanted; ++frame) {
    player.PlayFliFrame(command, animPath, workBuffer);
    const bool endOfPass = frame == count;
    // A closed file means a refusal, except after the last frame of the pass, where it is
    // accepted. The check comes before the sink, so a bad frame is never delivered.
    if (frame == bad || (!endOfPass && !player.fileOpen())) {
      result.reason =
          info.reason.empty() ? "the player refused frame " + std::to_string(frame) : info.reason;
      return result;
    }
    sink(frame, workPage(pc.vga));
    result.framesDecoded = frame;
  }
  // A refused file still counts as complete when fewer frames were asked for and all came before
  // the trouble. With 50 frames and a bad frame 30, a limit of 10 succeeds, while a limit of 40
  // stops above with 29 decoded.
  if (count == 0 || (!info.accepted && wanted == count)) {
    result.reason = info.reason.empty() ? "the player refused the file" : info.reason;
    return result;
  }
  result.complete = true;
  return result;
}

}  // namespace wtp1::fli

#pragma once
// The FLI animation player: one frame per call into the work page, paced by the user timer tick,
// looping over the file's frames. The main program's command byte (media/play_command.hpp) starts
// it afresh; the puzzle engine takes the same byte first (engine/take_play_command.hpp).
//
// After a failed open or header check (no path, file missing or unreadable, wrong magic, frame
// count 0) the player stays idle: later calls only wait for the tick, without touching the disk,
// until command 1 or CloseFli, or until animPath changes. A rejected frame (bad frame header, a
// size outside 16 .. workBuffer + 8, an unhandled chunk, data running past its chunk or frame,
// pixels outside the picture, a short read) closes the file, and the next call starts the
// animation over from its first frame; when the rejected frame was the first after the open, the
// file can never show a frame and the player goes idle as after a failed open. A file refused so
// before it set a colour loads the standard VGA palette, so that the menu can be read.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "display/display.hpp"
#include "media/work_buffer.hpp"
#include "platform/pc.hpp"
#include "text/draw_context.hpp"

namespace wtp1::media {

// Name, extension, NUL and the 4-column number as the puzzle menu prints them, up to the '!'.
using NameRecord = std::array<std::uint8_t, 21>;

class FliPlayer {
 public:
  FliPlayer(platform::Pc& pc, display::Display& display, text::DrawContext& draw);
  FliPlayer(const FliPlayer&) = delete;
  FliPlayer& operator=(const FliPlayer&) = delete;
  ~FliPlayer();  // closes the file and restores the tick vector

  // animPath: folder, '\', file name, NUL, the number right-aligned in 4 columns.
  void PlayFliFrame(std::int16_t& playCommand, const std::string& animPath,
                    std::span<std::uint8_t> workBuffer);
  void CloseFli();
  // The user timer tick's handler while the player is started.
  void TickHook() { tickFlag_ = 1; }

  const NameRecord& nameRecord() const { return nameRecord_; }
  bool fileOpen() const { return fliHandle_ != 0; }
  bool hookInstalled() const { return hookInstalled_; }

 private:
  void handleCommand(std::int16_t& playCommand);
  void waitForTick();
  bool openAnimation(const std::string& animPath);
  bool readHeader();
  bool playFrame(std::span<std::uint8_t> workBuffer);
  bool readExactly(std::span<std::uint8_t> out);
  void closeFile();
  void enterIdle(const std::string& animPath);
  void refuse(const std::string& animPath, bool gavePalette);
  bool dacChangedSince(const display::Palette& before) const;
  void leaveIdle();
  void copyNameRecord(const std::string& animPath);

  platform::Pc& pc_;
  display::Display& display_;
  text::DrawContext& draw_;

  int fliHandle_ = 0;  // 0: no file open
  std::uint16_t framesLeft_ = 0;
  NameRecord nameRecord_{};
  platform::TickHandler savedTickVector_;
  bool hookInstalled_ = false;
  std::uint8_t tickFlag_ = 0;
  bool decodedSinceOpen_ = false;
  bool idle_ = false;       // after a failed open, until command 1 or another path
  std::string failedPath_;  // the path that failed, while idle
};

}  // namespace wtp1::media

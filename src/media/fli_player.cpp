/*
 * Plays an FLI animation one frame per call of PlayFliFrame: it takes the command, waits for a
 * timer tick, opens the file if none is open, and decodes the next frame through the work buffer.
 * After the last frame or a bad one the file is closed, so the next call opens it again from the
 * start and the animation loops. A path that fails to open or to show its first frame leaves the
 * player idle until the path changes or a start command arrives.
 */
#include "media/fli_player.hpp"

#include <string_view>
#include <utility>

#include "media/fli_decoder.hpp"
#include "media/fli_format.hpp"
#include "media/play_command.hpp"
#include "media/standard_palette.hpp"
#include "platform/little_endian.hpp"

namespace wtp1::media {

namespace {

using platform::DosError;

using platform::readLe16;
using platform::readLe32;

constexpr std::size_t kNameBytes = 18;
constexpr std::size_t kNameBytesBeforeDot = 9;
constexpr std::size_t kNameTerminator = 20;

}  // namespace

FliPlayer::FliPlayer(platform::Pc& pc, display::Display& display, text::DrawContext& draw)
    : pc_(pc), display_(display), draw_(draw) {
  // copyNameRecord fills indexes 0..17 only, so this mark at 20 stays.
  nameRecord_[kNameTerminator] = '!';
}

// The tick hook captures this, so it must be taken out before the object is gone.
FliPlayer::~FliPlayer() {
  CloseFli();
}

void FliPlayer::PlayFliFrame(std::int16_t& playCommand, const std::string& animPath,
                             std::span<std::uint8_t> workBuffer) {
  handleCommand(playCommand);
  waitForTick();
  // animPath counts only when no file is open: a new path waits until the running file is closed,
  // at its end or by a start command.
  if (fliHandle_ != 0 || openAnimation(animPath)) {
    display::Palette dacBefore{};
    // Needed only until a first frame has decoded; it tells refuse whether the file set colours.
    if (!decodedSinceOpen_) display_.vga().readDacBlock(0, 256, dacBefore);
    if (!playFrame(workBuffer)) {
      closeFile();
      // A file that cannot show even its first frame is as good as one that does not open.
      if (!decodedSinceOpen_) refuse(animPath, dacChangedSince(dacBefore));
    } else if (--framesLeft_ == 0) {
      closeFile();
    }
  }
  display_.vga().outWord(platform::Vga::kSequencerIndexPort,
                         static_cast<std::uint16_t>(0x0F << 8 | platform::Vga::kMapMask));
  // Cleared last, so a tick during the drawing is not saved up for the next call.
  tickFlag_ = 0;
}

void FliPlayer::CloseFli() {
  closeFile();
  leaveIdle();
  if (hookInstalled_) {
    pc_.timer().setUserTickVector(std::exchange(savedTickVector_, nullptr));
    hookInstalled_ = false;
  }
}

void FliPlayer::handleCommand(std::int16_t& playCommand) {
  // Only the low byte selects the command; a handled one is zeroed so that it runs once.
  switch (playCommand & 0xFF) {
    case play::kStart:
      closeFile();
      leaveIdle();
      playCommand = 0;
      // A second start must not save the player's own hook as the earlier vector, or CloseFli
      // would put that hook back.
      if (!hookInstalled_) {
        savedTickVector_ = pc_.timer().userTickVector();
        pc_.timer().setUserTickVector([this] { TickHook(); });
        hookInstalled_ = true;
      }
      break;
    case play::kNewGame:
      playCommand = 0;
      break;
    default:
      break;
  }
}

void FliPlayer::waitForTick() {
  platform::Machine& machine = pc_.machine;
  while (tickFlag_ == 0) {
    // The next multiple strictly after now: with 100 units to a tick, 250 gives 300 and 300 gives
    // 400.
    const platform::PitTime nextTick =
        (machine.now() / platform::kPitPerTick + 1) * platform::kPitPerTick;
    machine.waitUntil(nextTick);
    // Without the hook nothing sets the flag; the tick itself stands in for it.
    if (!hookInstalled_) break;
  }
}

bool FliPlayer::openAnimation(const std::string& animPath) {
  if (idle_) {
    // A path that failed is not opened again on each call, which spares the disk.
    if (animPath == failedPath_) return false;
    leaveIdle();
  }
  if (animPath.empty()) {
    enterIdle(animPath);
    return false;
  }
  copyNameRecord(animPath);
  const std::string_view path = std::string_view{animPath}.substr(0, animPath.find('\0'));
  try {
    fliHandle_ = pc_.dos.open(path, platform::OpenMode::Read);
  } catch (const DosError&) {
    fliHandle_ = 0;
    refuse(animPath, false);
    return false;
  }
  if (!readHeader()) {
    closeFile();
    refuse(animPath, false);
    return false;
  }
  decodedSinceOpen_ = false;
  return true;
}

bool FliPlayer::readHeader() {
  std::array<std::uint8_t, 8> header{};  // file size, magic, frame count
  if (!readExactly(header) || readLe16(header, 4) != fli::kFileMagic) return false;
  framesLeft_ = readLe16(header, 6);
  // PlayFliFrame decrements before it compares with 0, so it needs a count of at least 1.
  if (framesLeft_ == 0) return false;
  try {
    pc_.dos.seek(fliHandle_, static_cast<std::int32_t>(fli::kFileHeaderBytes),
                 platform::SeekOrigin::Start);
  } catch (const DosError&) {
    return false;
  }
  return true;
}

bool FliPlayer::playFrame(std::span<std::uint8_t> workBuffer) {
  std::array<std::uint8_t, fli::kFramePrefixBytes> prefix{};
  if (!readExactly(prefix)) return false;
  const std::uint32_t size = readLe32(prefix, 0);
  const std::uint16_t magic = readLe16(prefix, 4);
  const std::uint16_t chunkCount = readLe16(prefix, 6);
  if (!fli::isFrameMagic(magic) || !fli::isPlayableFrameSize(size)) return false;
  // The size is at least 16 here, so the subtraction cannot wrap. The buffer passed in may be
  // smaller than the format's limit, hence this second check.
  if (size - fli::kFramePrefixBytes > workBuffer.size()) return false;
  const auto frame = workBuffer.first(size - fli::kFramePrefixBytes);  // reserved, then chunks
  if (!readExactly(frame)) return false;
  // A frame of 100 bytes has 92 after its prefix: 8 reserved, then 84 of chunks.
  const auto chunks =
      std::span<const std::uint8_t>{frame}.subspan(fli::kFrameHeaderBytes - fli::kFramePrefixBytes);
  const FrameResult result = decodeFrameChunks(
      chunks, chunkCount, FliTargets{display_.vga(), display_.paletteCopy(), draw_});
  if (result == FrameResult::rejected) return false;
  decodedSinceOpen_ = true;
  return true;
}

bool FliPlayer::readExactly(std::span<std::uint8_t> out) {
  try {
    return pc_.dos.read(fliHandle_, out) == out.size();
  } catch (const DosError&) {
    return false;
  }
}

void FliPlayer::closeFile() {
  if (fliHandle_ == 0) return;
  try {
    pc_.dos.close(fliHandle_);
  } catch (const DosError&) {
    // Forgotten either way: the handle is of no further use.
  }
  fliHandle_ = 0;
}

void FliPlayer::enterIdle(const std::string& animPath) {
  idle_ = true;
  failedPath_ = animPath;
}

// After the fade before the menu every colour is black: a file refused before it set any would
// leave the menu to be used blind, so it shows in the colours the card starts with.
void FliPlayer::refuse(const std::string& animPath, bool gavePalette) {
  enterIdle(animPath);
  if (gavePalette) return;
  display::Palette& palette = display_.paletteCopy();
  palette = standardVgaPalette();
  display_.vga().setDacBlock(0, 256, palette);
  draw_.fgColour = draw_.bgColour = chooseTextColour(palette);
}

// A file that set exactly the colours already there counts as unchanged.
bool FliPlayer::dacChangedSince(const display::Palette& before) const {
  display::Palette now{};
  display_.vga().readDacBlock(0, 256, now);
  return now != before;
}

void FliPlayer::leaveIdle() {
  idle_ = false;
  failedPath_.clear();
}

void FliPlayer::copyNameRecord(const std::string& animPath) {
  // The dot of the file name, not one of a folder on its way.
  const std::string_view path = std::string_view{animPath}.substr(0, animPath.find('\0'));
  const std::size_t nameStart = path.rfind('\\') + 1;  // 0 without a backslash
  const std::size_t dot = path.find('.', nameStart);
  // Nine characters before the dot, the dot, and eight after it: ANIM.FLI gives five zero bytes,
  // the name, and five zero bytes. Without a dot all 18 bytes are 0.
  for (std::size_t i = 0; i < kNameBytes; ++i) {
    // Characters before the string or past its end read as zero bytes.
    const bool inside = dot != std::string::npos && dot + i >= kNameBytesBeforeDot &&
                        dot + i - kNameBytesBeforeDot < animPath.size();
    nameRecord_[i] =
        inside ? static_cast<std::uint8_t>(animPath[dot + i - kNameBytesBeforeDot]) : 0;
  }
}

}  // namespace wtp1::media

// The FLI player over any file: C:\A.FLI holds the input, the player is started and shows a few
// frames. No frame may write outside the work page or its buffer, and CloseFli leaves no file
// open.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "fuzz_support.hpp"
#include "media/fli_player.hpp"
#include "media/play_command.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/pc.hpp"
#include "text/draw_context.hpp"

namespace {

using namespace wtp1;

constexpr int kCalls = 8;
constexpr std::uint8_t kOutsideByte = 0x5A;
constexpr std::size_t kWorkPageBytes = 16'000;

const fuzz::ScratchFolder& drive() {
  static const fuzz::ScratchFolder folder("wtp1-fli-fuzz");
  return folder;
}

bool outsideWorkPage(std::size_t address) {
  return address < display::kWorkPage || address >= display::kWorkPage + kWorkPageBytes;
}

void markOutsideWorkPage(platform::Vga& vga) {
  vga.outWord(platform::Vga::kSequencerIndexPort, 0x0F02);
  for (std::size_t a = 0; a < platform::Vga::kPlaneSize; ++a) {
    if (outsideWorkPage(a)) vga.writeMemory(static_cast<std::uint16_t>(a), kOutsideByte);
  }
}

bool outsideWorkPageIntact(const platform::Vga& vga) {
  for (std::size_t p = 0; p < platform::Vga::kPlaneCount; ++p) {
    const auto plane = vga.plane(p);
    if (!fuzz::filledWith(plane.first(display::kWorkPage), kOutsideByte) ||
        !fuzz::filledWith(plane.subspan(display::kWorkPage + kWorkPageBytes), kOutsideByte)) {
      return false;
    }
  }
  return true;
}

// One PC for the whole run, as building one and clearing its video memory costs more than a
// frame: the marks outside the work page are set once and must survive every input.
struct Rig {
  Rig() {
    display.SetPlanarMode();
    markOutsideWorkPage(pc.vga);
  }
  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  platform::Pc pc{clock, fuzz::pcConfig(drive().root(), false), audio};
  display::Display display{pc.vga, pc.timer()};
};

// Every handle closed: the next open gets the first handle DOS hands out.
bool noHandleOpen(platform::Dos& dos) {
  const int handle = dos.open("C:\\A.FLI", platform::OpenMode::Read);
  dos.close(handle);
  return handle == 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::fs::path& root = drive().root();
  fuzz::writeFile(root / "A.FLI", {data, size});

  static Rig rig;
  platform::Pc& pc = rig.pc;
  text::DrawContext draw;
  // Exactly the buffer's size, so AddressSanitizer sees any access past it. Made once, as the
  // pages of a new one cost more than the frames; the player decodes only what it read into it.
  static std::vector<std::uint8_t> workBuffer(media::kWorkBufferBytes);
  {
    media::FliPlayer player{pc, rig.display, draw};
    const std::string animPath = std::string("C:\\A.FLI") + '\0' + "   1";
    for (int call = 0; call < kCalls; ++call) {
      std::int16_t command = call == 0 ? media::play::kStart : 0;
      player.PlayFliFrame(command, animPath, workBuffer);
    }
    player.CloseFli();
    fuzz::require(!player.fileOpen(), "the player has no file open after CloseFli");
    fuzz::require(!player.hookInstalled(), "CloseFli restores the tick vector");
    fuzz::require(noHandleOpen(pc.dos), "no DOS handle stays open after CloseFli");
  }
  fuzz::require(outsideWorkPageIntact(pc.vga), "nothing is written outside the work page");
  return 0;
}

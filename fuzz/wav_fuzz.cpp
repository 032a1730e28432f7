// The Sound Blaster driver over any file in C:\A.WAV, on a PC with a card and an open output.
// What the voice then plays must come from the start of the sound buffer, at most 64,000
// samples, followed by silence; the file must be closed again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/pc.hpp"
#include "sound/sound_blaster.hpp"

namespace {

using namespace wtp1;

constexpr std::uint8_t kBufferFill = 0x33;  // not silence, so an unread rest still sounds

const fuzz::ScratchFolder& drive() {
  static const fuzz::ScratchFolder folder("wtp1-wav-fuzz");
  return folder;
}

bool noHandleOpen(platform::Dos& dos) {
  const int handle = dos.open("C:\\A.WAV", platform::OpenMode::Read);
  dos.close(handle);
  return handle == 5;
}

// One PC and driver for the whole run, as the game keeps its driver and plays one sound after
// another; each input's sound is heard to its end, so the next starts from a silent voice.
struct Rig {
  Rig() {
    std::int16_t port = 0;
    soundBlaster.DetectSoundBlaster(port);
    fuzz::require(port == sound::SoundBlaster::kCardPort, "the card is found");
  }
  platform::VirtualClock clock;
  platform::VirtualAudioOutput output;
  platform::Pc pc{clock, fuzz::pcConfig(drive().root(), true), output};
  sound::SoundBlaster soundBlaster{pc};
};

// Listens piece by piece while the voice plays: each piece must repeat the buffer, and the
// voice must fall silent within 64,000 samples and the one tick that finds the end.
void hearItOut(Rig& rig, std::span<const std::uint8_t> soundBuffer) {
  constexpr std::size_t kPiece = 1'024;
  std::array<std::uint8_t, kPiece> heard{};
  std::size_t done = 0;
  while (rig.soundBlaster.playing()) {
    fuzz::require(done <= sound::kMaxSoundBytes, "no more than 64,000 samples play");
    rig.pc.mixer.render(heard);
    const std::size_t n = std::min(kPiece, soundBuffer.size() - done);
    const auto [sound, buffered] =
        std::mismatch(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(n),
                      soundBuffer.begin() + static_cast<std::ptrdiff_t>(done));
    fuzz::require(
        sound == heard.begin() + static_cast<std::ptrdiff_t>(n) || !rig.soundBlaster.playing(),
        "the voice plays the sound buffer");
    fuzz::require(
        std::all_of(sound, heard.end(), [](std::uint8_t s) { return s == platform::kSilence; }),
        "after the sound comes silence");
    done += kPiece;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::fs::path& root = drive().root();
  fuzz::writeFile(root / "A.WAV", {data, size});
  static Rig rig;
  // Exactly the buffer's size, so AddressSanitizer sees the voice reading past it; made once,
  // as the pages of a new one cost more than the sound, and filled again for each input.
  static std::vector<std::uint8_t> soundBuffer(sound::kSoundBufferBytes);
  std::memset(soundBuffer.data(), kBufferFill, soundBuffer.size());
  rig.soundBlaster.PlayWav(std::string("C:\\A.WAV") + '\0', soundBuffer);
  fuzz::require(noHandleOpen(rig.pc.dos), "the file is closed after PlayWav");
  hearItOut(rig, soundBuffer);
  return 0;
}

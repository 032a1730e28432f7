#include "sound/sound_blaster.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/dos.hpp"
#include "platform/little_endian.hpp"

namespace wtp1::sound {

namespace {

using platform::DosError;
using platform::SeekOrigin;

constexpr std::uint16_t kNoCardPort = 255;
constexpr std::uint16_t kPortStep = 0x10;
// The DSP reset line is held this long at every port probed.
constexpr std::int64_t kResetMicroseconds = 65'536;

constexpr std::int32_t kFormTypeOffset = 8;
constexpr std::int32_t kBlockAlignOffset = 32;
constexpr std::int32_t kDataSizeOffset = 40;

// Closes the file on every way out, errors included.
class OpenFile {
 public:
  OpenFile(platform::Dos& dos, const std::string& name)
      : dos_(dos), handle_(dos.open(name, platform::OpenMode::Read)) {}
  ~OpenFile() {
    try {
      dos_.close(handle_);
    } catch (const DosError&) {
    }
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int handle() const { return handle_; }

 private:
  platform::Dos& dos_;
  int handle_;
};

// A header field that the file holds in full; a file that ends before it counts as damaged.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> readField(platform::Dos& dos, int handle,
                                                     std::int32_t offset) {
  std::array<std::uint8_t, N> bytes{};
  dos.seek(handle, offset, SeekOrigin::Start);
  if (dos.read(handle, bytes) != N) return std::nullopt;
  return bytes;
}

bool formIsWave(platform::Dos& dos, int handle) {
  const auto form = readField<4>(dos, handle, kFormTypeOffset);
  return form && *form == std::array<std::uint8_t, 4>{'W', 'A', 'V', 'E'};
}

bool isEightBitMono(platform::Dos& dos, int handle) {
  const auto align = readField<2>(dos, handle, kBlockAlignOffset);
  return align && platform::readLe16(*align) == 1;
}

// The whole 32-bit size is limited, so that 70,000 bytes play as 64,000 rather than as the
// 4,464 of their low word.
std::optional<std::uint16_t> dataSize(platform::Dos& dos, int handle) {
  const auto b = readField<4>(dos, handle, kDataSizeOffset);
  if (!b) return std::nullopt;
  const std::uint32_t size = platform::readLe32(*b);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(size, kMaxSoundBytes));
}

}  // namespace

SoundBlaster::SoundBlaster(platform::Pc& pc) : pc_(pc) {
  pc_.mixer.addSource(voice_);
}

SoundBlaster::~SoundBlaster() {
  voice_.remove();
  pc_.mixer.removeSource(voice_);
}

void SoundBlaster::DetectSoundBlaster(std::int16_t& soundPort) {
  for (sbBasePort_ = kFirstPort; sbBasePort_ <= kLastPort; sbBasePort_ += kPortStep) {
    if (probe(sbBasePort_)) {
      voice_.install();
      soundPort = static_cast<std::int16_t>(sbBasePort_);
      return;
    }
  }
  sbBasePort_ = kNoCardPort;
  soundPort = kNoSoundBlaster;
}

bool SoundBlaster::probe(std::uint16_t port) {
  pc_.timer().waitMicroseconds(kResetMicroseconds);
  return port == kCardPort && pc_.soundBlasterPresent();
}

void SoundBlaster::PlayWav(const std::string& nameWithNul, std::span<std::uint8_t> soundBuffer) {
  const std::string name = nameWithNul.substr(0, nameWithNul.find('\0'));
  if (name.empty()) return;
  try {
    const OpenFile file(pc_.dos, name);
    load(file.handle(), soundBuffer);
  } catch (const DosError&) {
    // Silent, as every failure of a sound is.
  }
}

void SoundBlaster::load(int handle, std::span<std::uint8_t> soundBuffer) {
  platform::Dos& dos = pc_.dos;
  if (!formIsWave(dos, handle) || !isEightBitMono(dos, handle)) return;
  const std::optional<std::uint16_t> size = dataSize(dos, handle);
  if (!size) return;
  const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(*size, soundBuffer.size()));
  // The old sound must not read the buffer while the file refills it. Of a file shorter than its
  // header says only the samples read play: the rest of the buffer holds an earlier sound.
  voice_.stop();
  const std::size_t read = dos.read(handle, soundBuffer.first(length));
  voice_.start(soundBuffer.data(), static_cast<std::uint16_t>(read));
}

void SoundBlaster::StopSoundDriver() {
  if (sbBasePort_ == kNoCardPort) return;
  voice_.remove();
}

void SoundBlaster::Voice::install() {
  const std::lock_guard lock(mutex_);
  installed_ = true;
  playIdle_ = 1;
}

void SoundBlaster::Voice::remove() {
  const std::lock_guard lock(mutex_);
  installed_ = false;
  playIdle_ = 1;
}

void SoundBlaster::Voice::stop() {
  const std::lock_guard lock(mutex_);
  playIdle_ = 1;
}

// In the order the interrupt relied on: clearing playIdle last is what starts the sound.
void SoundBlaster::Voice::start(const std::uint8_t* buffer, std::uint16_t length) {
  const std::lock_guard lock(mutex_);
  playBuffer_ = buffer;
  playLen_ = length;
  playPos_ = 0;
  playIdle_ = 0;
}

bool SoundBlaster::Voice::installed() const {
  const std::lock_guard lock(mutex_);
  return installed_;
}

bool SoundBlaster::Voice::playing() const {
  const std::lock_guard lock(mutex_);
  return installed_ && playIdle_ == 0;
}

void SoundBlaster::Voice::render(std::span<std::uint8_t> out) {
  const std::lock_guard lock(mutex_);
  std::size_t done = 0;
  while (done < out.size() && installed_ && playIdle_ == 0) {
    if (playPos_ == playLen_) {
      playIdle_ = 1;  // this tick finds the end and sends nothing
      out[done++] = platform::kSilence;
      break;
    }
    const std::size_t run = std::min<std::size_t>(out.size() - done, playLen_ - playPos_);
    std::copy_n(playBuffer_, run, out.begin() + static_cast<std::ptrdiff_t>(done));
    playBuffer_ += run;
    playPos_ = static_cast<std::uint16_t>(playPos_ + run);
    done += run;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), platform::kSilence);
}

}  // namespace wtp1::sound

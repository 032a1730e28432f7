#pragma once
// A stand-in PC over virtual time for the sound tests, and WAV files made to order.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/pc.hpp"
#include "sound/sound_blaster.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::sound::soundtest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The header fields the driver looks at, each open to damage.
struct WavFields {
  std::string riff = "RIFF";
  std::string form = "WAVE";
  std::uint32_t rate = 11'025;
  std::uint16_t channels = 1;
  std::uint16_t blockAlign = 1;
  std::uint16_t bits = 8;
  std::optional<std::uint32_t> dataSize = std::nullopt;  // default: the samples given
};

inline void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putTag(Bytes& b, std::string_view tag) {
  b.insert(b.end(), tag.begin(), tag.end());
}

inline Bytes wavFile(const Bytes& samples, const WavFields& fields = {}) {
  const auto size = static_cast<std::uint32_t>(samples.size());
  Bytes b;
  putTag(b, fields.riff);
  put32(b, 36 + size);
  putTag(b, fields.form);
  putTag(b, "fmt ");
  put32(b, 16);
  put16(b, 1);
  put16(b, fields.channels);
  put32(b, fields.rate);
  put32(b, fields.rate * fields.blockAlign);
  put16(b, fields.blockAlign);
  put16(b, fields.bits);
  putTag(b, "data");
  put32(b, fields.dataSize.value_or(size));
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

// Samples that tell their position: a rising ramp that avoids the silence level.
inline Bytes ramp(std::size_t n, std::uint8_t start = 0) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto v = static_cast<std::uint8_t>(start + i);
    out[i] = v == platform::kSilence ? static_cast<std::uint8_t>(v + 1) : v;
  }
  return out;
}

inline bool allSilent(std::span<const std::uint8_t> s) {
  return std::ranges::all_of(s, [](std::uint8_t v) { return v == platform::kSilence; });
}

// Level changes, two per period of a square wave.
inline int transitions(std::span<const std::uint8_t> s) {
  int n = 0;
  for (std::size_t i = 1; i < s.size(); ++i) n += s[i] != s[i - 1] ? 1 : 0;
  return n;
}

// The pitch of a square wave, from its level changes over the samples given.
inline double squareHz(std::span<const std::uint8_t> s) {
  return transitions(s) / 2.0 * static_cast<double>(platform::kAudioRate) /
         static_cast<double>(s.size());
}

struct RigSetup {
  bool card = true;    // --no-soundblaster not given
  bool device = true;  // a sound output is open
  bool mouse = true;
  platform::Language language = platform::Language::german;
};

// A PC whose C: is a throw-away folder, with the driver over it and a sound buffer.
struct SoundRig {
  explicit SoundRig(RigSetup s = {}) : setup(s) {}

  platform::PcConfig config() const {
    platform::PcConfig c;
    c.dos.drives = {{'C', folder.root()}};
    c.dos.gameFolder = folder.root();
    c.dos.saveFolder = folder.root() / "save";
    c.soundBlasterEnabled = setup.card;
    c.language = setup.language;
    c.mouseInstalled = setup.mouse;
    return c;
  }
  platform::AudioOutput& output() {
    if (setup.device) return device;
    return noDevice;
  }

  void file(std::string_view name, const Bytes& bytes) const {
    std::ofstream(folder.root() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void play(std::string_view name) { soundBlaster.PlayWav(std::string(name) + '\0', soundBuffer); }
  std::int16_t detect() {
    std::int16_t port = 0;
    soundBlaster.DetectSoundBlaster(port);
    return port;
  }
  // The next n samples the PC sends to its output.
  Bytes listen(std::size_t n) {
    Bytes out(n, 0);
    pc.mixer.render(out);
    return out;
  }

  RigSetup setup;
  test::TempFolder folder{"wtp1-sound"};
  platform::VirtualClock clock;
  platform::VirtualAudioOutput device;
  platform::NullAudioOutput noDevice;
  platform::Pc pc{clock, config(), output()};
  Bytes soundBuffer = Bytes(kSoundBufferBytes, 0);
  SoundBlaster soundBlaster{pc};
};

}  // namespace wtp1::sound::soundtest

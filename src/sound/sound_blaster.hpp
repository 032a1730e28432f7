#pragma once
// The Sound Blaster driver over the stand-in card: one unsigned 8-bit mono sound at a time,
// loaded from a WAV file into the caller's buffer and played at the card's 11,048 samples a
// second beside the game. The card's voice is a source of the PC's mixer; the sound device's
// thread takes the part of the timer interrupt that fed the DSP one sample at a time.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "platform/audio.hpp"
#include "platform/pc.hpp"

namespace wtp1::sound {

inline constexpr std::size_t kSoundBufferBytes = 64'002;  // 32,001 words
inline constexpr std::uint16_t kMaxSoundBytes = 64'000;
// soundPort when no card answered.
inline constexpr std::int16_t kNoSoundBlaster = 255;

class SoundBlaster {
 public:
  static constexpr std::uint16_t kFirstPort = 0x210;
  static constexpr std::uint16_t kLastPort = 0x260;
  // Where the stand-in card sits, as most cards were jumpered.
  static constexpr std::uint16_t kCardPort = 0x220;

  // Joins the PC's mixer; silent until a card is detected.
  explicit SoundBlaster(platform::Pc& pc);
  // Stops the voice and detaches the PC's sound output, as the mixer cannot forget a source:
  // destroy the driver only when the program is over.
  ~SoundBlaster();
  SoundBlaster(const SoundBlaster&) = delete;
  SoundBlaster& operator=(const SoundBlaster&) = delete;

  // Probes the ports 0x210 to 0x260 (one DSP reset wait each until one answers). With a card the
  // voice is switched on and soundPort becomes the port, otherwise 255.
  void DetectSoundBlaster(std::int16_t& soundPort);
  // Plays the WAV file whose name runs up to the first NUL, from its first sample on, cutting off
  // the sound before. A missing file, a form type other than WAVE or a block align other than 1
  // gives no sound and leaves a sound still playing alone. The samples stay in soundBuffer, which
  // must live while they play; a data size above 64,000 or the buffer is cut to fit, and a file
  // shorter than its data size plays the samples it holds.
  void PlayWav(const std::string& nameWithNul, std::span<std::uint8_t> soundBuffer);
  // Switches the voice off; does nothing when no card was found.
  void StopSoundDriver();

  // 0x210 before detection, the card's port after it, 255 when none answered.
  std::uint16_t basePort() const { return sbBasePort_; }
  bool installed() const { return voice_.installed(); }
  bool playing() const { return voice_.playing(); }

 private:
  // The state the timer interrupt shared with the main line; render() is its sample loop.
  class Voice final : public platform::AudioSource {
   public:
    void install();
    void remove();
    void stop();
    void start(const std::uint8_t* buffer, std::uint16_t length);
    bool installed() const;
    bool playing() const;
    void render(std::span<std::uint8_t> out) override;

   private:
    mutable std::mutex mutex_;
    bool installed_ = false;  // handler in place and the DSP's speaker on
    std::uint8_t playIdle_ = 1;
    std::uint16_t playPos_ = 0;
    std::uint16_t playLen_ = 0;
    const std::uint8_t* playBuffer_ = nullptr;
  };

  bool probe(std::uint16_t port);
  void load(int handle, std::span<std::uint8_t> soundBuffer);

  platform::Pc& pc_;
  std::uint16_t sbBasePort_ = kFirstPort;
  Voice voice_;
};

}  // namespace wtp1::sound

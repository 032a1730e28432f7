/*
 * Plays the PC's sound through SDL. The constructor opens an unsigned 8-bit mono device, and SDL
 * then calls fill on a thread of its own whenever it wants another buffer. When the subsystem or
 * the device cannot be opened, nothing is thrown and the object stays without a device.
 */
#include "host/sdl_audio.hpp"

#include <cstdint>
#include <cstring>
#include <span>

namespace wtp1::host {

namespace {
// About 23 ms: short enough that a beep starts with its key.
constexpr Uint16 kBufferSamples = 256;
}  // namespace

SdlAudioOutput::SdlAudioOutput() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  subsystemStarted_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(platform::kAudioRate);
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  wanted.callback = &SdlAudioOutput::fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

SdlAudioOutput::~SdlAudioOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// fill reads source_ on SDL's thread. The device lock keeps the callback out while the pointer
// changes, so after the return it no longer uses the old source.
void SdlAudioOutput::setSource(platform::AudioSource* source) {
  if (device_ == 0) {
    source_ = source;
    return;
  }
  SDL_LockAudioDevice(device_);
  source_ = source;
  SDL_UnlockAudioDevice(device_);
}

void SDLCALL SdlAudioOutput::fill(void* self, Uint8* stream, int length) {
  const std::span<std::uint8_t> out(stream, static_cast<std::size_t>(length > 0 ? length : 0));
  try {
    platform::renderOrSilence(static_cast<SdlAudioOutput*>(self)->source_, out);
  } catch (...) {
    // No exception may cross into SDL's thread.
    std::memset(out.data(), platform::kSilence, out.size());
  }
}

}  // namespace wtp1::host

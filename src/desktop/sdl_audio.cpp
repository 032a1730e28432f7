#include "desktop/sdl_audio.hpp"

#include <cstdint>
#include <cstring>
#include <span>

namespace wtp1::host {

namespace {
// About 23 ms: short enough that a beep starts with its key.
constexpr Uint16 kBufferSamples = 256;

void ignoreAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                     const char* /*format*/, ...) {}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

}  // namespace

// libasound prints every failed look-up of a card on stderr, eight lines at each start of a
// machine without one. SDL loads the library for its ALSA driver; its error handler is set
// here for as long as the audio subsystem runs, and the handler given back to it afterwards.
class QuietAlsa {
 public:
  QuietAlsa() : library_(SDL_LoadObject("libasound.so.2")) {
    if (library_ == nullptr) return;
    setHandler_ = reinterpret_cast<int (*)(AlsaErrorHandler)>(
        SDL_LoadFunction(library_, "snd_lib_error_set_handler"));
    if (setHandler_ != nullptr) setHandler_(&ignoreAlsaError);
  }
  ~QuietAlsa() {
    if (setHandler_ != nullptr) setHandler_(nullptr);  // libasound's own again
    if (library_ != nullptr) SDL_UnloadObject(library_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  void* library_;
  int (*setHandler_)(AlsaErrorHandler) = nullptr;
};

SdlAudioOutput::SdlAudioOutput() : quietAlsa_(std::make_unique<QuietAlsa>()) {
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
  quietAlsa_.reset();
}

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

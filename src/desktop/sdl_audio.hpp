#pragma once
// The window front end's sound device: the default SDL playback device, fed from a source.
#include <SDL.h>

#include <memory>

#include "platform/audio.hpp"

namespace wtp1::host {

class QuietAlsa;

class SdlAudioOutput final : public platform::AudioOutput {
 public:
  // Opens the default playback device for unsigned 8-bit mono at the card's rate (SDL converts
  // to whatever the hardware takes). Without a usable device the output stays closed; that is
  // not an error, and the sound library's complaints about missing cards are kept quiet.
  SdlAudioOutput();
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  bool isOpen() const override { return device_ != 0; }
  void setSource(platform::AudioSource* source) override;

 private:
  static void SDLCALL fill(void* self, Uint8* stream, int length);

  std::unique_ptr<QuietAlsa> quietAlsa_;
  bool subsystemStarted_ = false;
  SDL_AudioDeviceID device_ = 0;
  platform::AudioSource* source_ = nullptr;  // read by the device's thread under its lock
};

}  // namespace wtp1::host

#pragma once
// The page's sound device: a Web Audio context at the card's rate, whose processing node pulls
// samples from the source (the browser resamples them for the hardware). Without Web Audio the
// output stays closed, so the game runs as without a Sound Blaster.
#include <cstdint>
#include <span>

#include "platform/audio.hpp"

namespace wtp1::web {

class WebAudioOutput final : public platform::AudioOutput {
 public:
  WebAudioOutput();
  bool isOpen() const override { return open_; }
  void setSource(platform::AudioSource* source) override { source_ = source; }

  // Called by the page's audio node between the game's steps (one thread: no lock needed).
  void render(std::span<std::uint8_t> out);

 private:
  bool open_;
  platform::AudioSource* source_ = nullptr;
};

}  // namespace wtp1::web

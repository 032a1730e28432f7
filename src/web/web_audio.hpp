#pragma once
// The page's sound device: a Web Audio context at the card's rate whose AudioWorklet node plays
// the samples (the browser resamples them for the hardware). Without threads the node cannot
// call into the game: between the game's steps the main thread renders what the node is due to
// play next, a little ahead, and posts it there (wtp1_page.js, wtp1_audio.worklet.js). Without
// Web Audio the output stays closed, so the game runs as without a Sound Blaster.
#include <cstdint>
#include <vector>

#include "platform/audio.hpp"
#include "platform/time.hpp"

namespace wtp1::web {

class WebAudioOutput final : public platform::AudioOutput {
 public:
  // Twice a timer tick (27.5 ms) the node is given what it has played since, so that it is
  // kLead samples ahead again; nothing when that is less than kSmallest. Its device takes
  // 20 ms buffers: kLead covers a buffer, the time between two looks and 20 ms of delay.
  static constexpr int kLead = 773;  // 70 ms
  static constexpr int kSmallest = 64;

  WebAudioOutput();
  bool isOpen() const override { return open_; }
  void setSource(platform::AudioSource* source) override { source_ = source; }

  // From nextPump() on (real time): renders and hands over what keeps the node kLead ahead.
  void pump(platform::PitTime now);
  // When pump has something to do next.
  platform::PitTime nextPump() const { return open_ ? nextPump_ : platform::kPitNever; }

 private:
  bool open_;
  platform::AudioSource* source_ = nullptr;
  platform::PitTime nextPump_ = 0;
  std::vector<std::uint8_t> samples_;
};

}  // namespace wtp1::web

#include "web/web_audio.hpp"

#include <emscripten.h>

#include <algorithm>

namespace wtp1::web {

namespace {

// While the node does not play (before the first click or key), a look now and then.
constexpr platform::PitTime kIdleLook = platform::pitFromMilliseconds(50);
// A look at each timer tick, when the game has its turn anyway, and one halfway between.
constexpr platform::PitTime kLookEvery = platform::kPitPerTick / 2;

// The page opens the context (wtp1_page.js); true when it could.
EM_JS(int, wtp1_audio_available, (), { return Module.wtp1Audio && Module.wtp1Audio.open ? 1 : 0; });
// How many samples the node has that it has not played yet; -1 while it does not play.
EM_JS(int, wtp1_audio_ahead, (), { return Module.wtp1Audio.ahead(); });
EM_JS(void, wtp1_audio_push, (const std::uint8_t* samples, int count),
      { Module.wtp1Audio.push(HEAPU8.subarray(samples, samples + count)); });

}  // namespace

WebAudioOutput::WebAudioOutput() : open_(wtp1_audio_available() != 0) {
  samples_.reserve(kLead);  // pumping allocates nothing
}

void WebAudioOutput::pump(platform::PitTime now) {
  if (!open_ || now < nextPump_) return;
  const int ahead = wtp1_audio_ahead();
  if (ahead < 0) {
    nextPump_ = now + kIdleLook;
    return;
  }
  nextPump_ = (now / kLookEvery + 1) * kLookEvery;
  const int wanted = kLead - ahead;
  if (wanted < kSmallest) return;
  samples_.resize(static_cast<std::size_t>(wanted));
  try {
    platform::renderOrSilence(source_, samples_);
  } catch (...) {
    std::fill(samples_.begin(), samples_.end(), platform::kSilence);  // sound never stops play
  }
  wtp1_audio_push(samples_.data(), wanted);
}

}  // namespace wtp1::web

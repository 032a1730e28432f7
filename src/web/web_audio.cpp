#include "web/web_audio.hpp"

#include <emscripten.h>

#include <algorithm>

namespace wtp1::web {

namespace {
// The page opens the context (wtp1_page.js); true when it could.
EM_JS(int, wtp1_audio_available, (), { return Module.wtp1Audio && Module.wtp1Audio.open ? 1 : 0; });
}  // namespace

WebAudioOutput::WebAudioOutput() : open_(wtp1_audio_available() != 0) {}

void WebAudioOutput::render(std::span<std::uint8_t> out) {
  try {
    platform::renderOrSilence(source_, out);
  } catch (...) {
    std::fill(out.begin(), out.end(), platform::kSilence);  // nothing may reach the audio node
  }
}

}  // namespace wtp1::web

#pragma once
// The stand-in PC as one record: every service the game may call, and nothing else.
#include <cstdint>
#include <optional>

#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/dos.hpp"
#include "platform/keyboard.hpp"
#include "platform/language.hpp"
#include "platform/machine.hpp"
#include "platform/mouse.hpp"
#include "platform/pc_speaker.hpp"
#include "platform/vga.hpp"

namespace wtp1::platform {

struct PcConfig {
  DosConfig dos;
  bool mouseInstalled = true;
  bool soundBlasterEnabled = true;
  std::optional<std::uint32_t> seed;
  Language language = Language::german;
};

class Pc {
 public:
  Pc(Clock& clock, PcConfig config, AudioOutput& audioOutput);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;
  ~Pc();

  Timer& timer() { return machine.timer(); }
  // The card can only answer when there is an output to play through.
  bool soundBlasterPresent() const { return soundBlasterEnabled && audio.isOpen(); }

  Machine machine;
  Vga vga;
  Keyboard keyboard;
  MouseDriver mouse;
  Dos dos;
  AudioOutput& audio;
  AudioMixer mixer;
  PcSpeaker speaker;
  bool soundBlasterEnabled;
  Language language;  // of the game's texts
};

}  // namespace wtp1::platform

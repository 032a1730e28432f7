/*
 * Wires the devices to one machine and connects the mixer to the output.
 */
#include "platform/pc.hpp"

namespace wtp1::platform {

Pc::Pc(Clock& clock, PcConfig config, AudioOutput& audioOutput)
    : machine(clock, config.seed),
      vga(machine),
      keyboard(machine),
      mouse(machine, config.mouseInstalled),
      dos(std::move(config.dos)),
      audio(audioOutput),
      soundBlasterEnabled(config.soundBlasterEnabled),
      language(config.language) {
  mixer.addSource(speaker);
  audio.setSource(&mixer);
}

Pc::~Pc() {
  // Runs before the members die, so the output lets go of the mixer first.
  audio.setSource(nullptr);
}

}  // namespace wtp1::platform

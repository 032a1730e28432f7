#include "sound/sound_effects.hpp"

namespace wtp1::sound {

namespace {

// C to B in the lowest octave; each octave up halves the divisor.
constexpr std::array<std::uint16_t, 12> kLowestOctave = {18078, 17016, 16070, 15225, 14463, 13559,
                                                         12761, 12052, 11418, 10847, 10220, 9642};
constexpr int kHighestNote = 84;  // seven octaves

// In the background, legato: each note follows the one before without a gap.
void queueTune(platform::PcSpeaker& speaker) {
  for (const int note : kSpeakerTune) speaker.queueTone(NoteFrequency(note), kTuneEighth);
}

}  // namespace

std::string_view SoundEffectFile(std::int16_t number) {
  if (number < 1 || number > static_cast<std::int16_t>(kSoundEffectFiles.size())) return {};
  return kSoundEffectFiles[static_cast<std::size_t>(number - 1)];
}

std::string_view EnglishSoundEffectFile(std::int16_t number) {
  if (number == effect::kGoodbye) return "goodb_en.wav";
  if (number == effect::kAuswahl) return "auswa_en.wav";
  return {};
}

std::string SpokenSoundEffectFile(platform::Pc& pc, std::int16_t number) {
  const std::string english(EnglishSoundEffectFile(number));
  if (pc.language == platform::Language::english && !english.empty()) {
    try {
      pc.dos.close(pc.dos.open(english, platform::OpenMode::Read));
      return english;
    } catch (const platform::DosError&) {
      // not there: the German recording
    }
  }
  return std::string(SoundEffectFile(number));
}

std::uint16_t NoteDivisor(int note) {
  if (note < 1 || note > kHighestNote) return 0;
  const int octave = (note - 1) / 12;
  return static_cast<std::uint16_t>(kLowestOctave[static_cast<std::size_t>((note - 1) % 12)] >>
                                    octave);
}

std::uint32_t NoteFrequency(int note) {
  const std::uint32_t divisor = NoteDivisor(note);
  if (divisor == 0) return 0;
  return static_cast<std::uint32_t>((platform::kPitHz + divisor / 2) / divisor);
}

void PlaySoundEffect(platform::Pc& pc, SoundBlaster& soundBlaster,
                     std::span<std::uint8_t> soundBuffer, std::int16_t number,
                     std::int16_t soundPort, std::int16_t& lastSound) {
  lastSound = number;
  if (soundPort != kNoSoundBlaster) {
    std::string name = SpokenSoundEffectFile(pc, number);
    name.push_back('\0');
    soundBlaster.PlayWav(name, soundBuffer);
    return;
  }
  if (number == effect::kBeifall) {
    queueTune(pc.speaker);
    return;
  }
  if (number > effect::kBeifall) lastSound = effect::kBeifall;
  if (lastSound < 1) return;  // the speaker has no tone for 0 Hz or less
  // Queued as BASIC's background music queues every sound: a beep waits for the tune to end
  // rather than cutting it short.
  pc.speaker.queueTone(static_cast<std::uint32_t>(lastSound) * kBeepStepHz, kBeepLength);
}

}  // namespace wtp1::sound

#pragma once
// The numbered sound effects: a WAV file through the card, or without it a beep or a short tune
// on the PC speaker.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc.hpp"
#include "platform/time.hpp"
#include "sound/sound_blaster.hpp"

namespace wtp1::sound {

inline constexpr std::array<std::string_view, 12> kSoundEffectFiles = {
    "bloop.wav", "plop.wav",     "dreiton.wav", "explode.wav",  "beifall.wav", "ohyeah.wav",
    "feder.wav", "okiedoke.wav", "goodbye.wav", "cromwell.wav", "out.wav",     "auswahl.wav"};

// The effects by their sounds, in the numbers the game asks for them by.
namespace effect {
inline constexpr std::int16_t kBloop = 1;      // the puzzle menu opens; "Beginn"; the name prompt
inline constexpr std::int16_t kPlop = 2;       // a selection in play; digits, paging, typed keys
inline constexpr std::int16_t kDreiton = 3;    // the title's menu line; praise for a place
inline constexpr std::int16_t kExplode = 4;    // a game starts
inline constexpr std::int16_t kBeifall = 5;    // a game ends; the speaker's tune answers it
inline constexpr std::int16_t kOhYeah = 6;     // H on the selection screen
inline constexpr std::int16_t kFeder = 7;      // V on the selection screen; the save dialog
inline constexpr std::int16_t kOkieDoke = 8;   // P on the selection screen
inline constexpr std::int16_t kGoodbye = 9;    // the Esc that ends the program; let finish
inline constexpr std::int16_t kCromwell = 10;  // S on the selection screen
inline constexpr std::int16_t kOut = 11;       // a time too slow for the list
inline constexpr std::int16_t kAuswahl = 12;   // Enter refused on the selection screen
}  // namespace effect

// Half a timer tick, about 27 ms.
inline constexpr platform::PitTime kBeepLength = platform::kPitPerTick / 2;
inline constexpr std::uint32_t kBeepStepHz = 200;

// The speaker tune as notes of the player's scale (0 = a rest), all eighths at tempo 120,
// legato: the string "MBMLL8N35N30N33P8N33P8N33N34N34N35N35".
inline constexpr std::array<int, 11> kSpeakerTune = {35, 30, 33, 0, 33, 0, 33, 34, 34, 35, 35};
inline constexpr platform::PitTime kTuneEighth = platform::kPitHz / 4;

// The file of an effect, empty for numbers outside 1..12.
std::string_view SoundEffectFile(std::int16_t number);
// The English recording of an effect that speaks German (goodbye, auswahl); empty for the others.
std::string_view EnglishSoundEffectFile(std::int16_t number);
// The file the effect plays in the machine's language: with English the English recording where
// the game folder holds one, else the German.
std::string SpokenSoundEffectFile(platform::Pc& pc, std::int16_t number);
// The timer divisor of a note of the player's scale (1 = the lowest C, about 66 Hz); 0 for a
// rest or a number outside 1..84.
std::uint16_t NoteDivisor(int note);
// 1,193,182 / divisor, rounded; 0 for a rest.
std::uint32_t NoteFrequency(int note);

// Sets lastSound to the number and plays the effect; returns at once while it sounds. With the
// card (soundPort not 255) the effect's file (SpokenSoundEffectFile), numbers outside 1..12 silent.
// Without it effect 5 queues the tune and every other effect beeps for half a tick at lastSound x
// 200 Hz, lastSound being cut to 5 above 5 (so 1,000 Hz); numbers below 1 stay silent.
void PlaySoundEffect(platform::Pc& pc, SoundBlaster& soundBlaster,
                     std::span<std::uint8_t> soundBuffer, std::int16_t number,
                     std::int16_t soundPort, std::int16_t& lastSound);

}  // namespace wtp1::sound

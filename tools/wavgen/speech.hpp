#pragma once
// Spoken phrases through the espeak-ng program.
#include <filesystem>
#include <optional>
#include <string>

#include "wavgen/sounds.hpp"
#include "wavgen/wav_file.hpp"

namespace wtp1::wavgen {

// Runs the synthesizer into a scratch file in workFolder and reads it back; nullopt when the
// program cannot be started, fails, or writes no PCM WAV.
std::optional<PcmSound> speak(const std::string& program, const Speech& speech, int wordsPerMinute,
                              const std::filesystem::path& workFolder);

}  // namespace wtp1::wavgen

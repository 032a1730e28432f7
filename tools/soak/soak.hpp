#pragma once
// The soak: the real game started again and again on the stand-in PC, headless on the virtual
// clock, with the random player at the keys, until the virtual time is used up.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/options.hpp"
#include "soak/random_player.hpp"
#include "soak/screen_watch.hpp"

namespace wtp1::soak {

struct SoakSettings {
  std::uint64_t seed = 1;
  double hours = 4;
  std::filesystem::path gameFolder;
  std::filesystem::path saveFolder;       // must exist
  std::vector<host::DriveOption> drives;  // beside C:, the game folder
  std::optional<int> variant;             // 0 A, 1 B: every game in it; otherwise both
  std::ostream* log = nullptr;            // screen by screen, when given
};

struct SoakReport {
  double virtualHours = 0;
  int programStarts = 0;
  std::map<std::string, int> exits;  // how the player left, by count
  GameCounts games;
  int hiscoreSaves = 0;
  int damages = 0;        // to the save folder, between program starts
  PutDownTally putDowns;  // the player's, by way
  std::array<std::int64_t, kScreenCount> visits{};
  long rssAfterFirstRunKb = 0;
};

// Where the soak is, for the messages about a fault or a crash.
struct SoakProgress {
  std::atomic<std::uint64_t> steps{0};
  std::atomic<int> run{0};
  std::atomic<platform::PitTime> soakTime{0};  // from the start of the soak
  std::atomic<platform::PitTime> runTime{0};   // from the start of the program
  std::atomic<Screen> screen{Screen::opening};
};

// Where the soak is now, in words.
std::string describe(const SoakProgress& progress);

// Throws SoakFault at the first fault: an error screen, a damaged hiscore file, a stuck
// screen, host files left open by a finished program.
SoakReport runSoak(const SoakSettings& settings, SoakProgress& progress);

}  // namespace wtp1::soak

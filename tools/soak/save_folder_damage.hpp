#pragma once
// Between program starts the soak now and then does to the save folder what a crash or a
// careless hand does: a hiscore file cut short or overwritten, or made read-only so that the
// saves cannot replace it. The game must read around it and put things right.
#include <filesystem>
#include <random>
#include <string>

namespace wtp1::soak {

enum class Damage { none, cutMain, noiseMain, noiseExtra, blockedSave };

struct DamageDone {
  Damage kind = Damage::none;
  std::string file;   // the hiscore file damaged
  std::string bytes;  // what it holds now
};

// Undoes what stands in the save's way (blockedSave), as a player answering the save dialog would.
void clearTheSaveWay(const std::filesystem::path& folder);

DamageDone damageSaveFolder(const std::filesystem::path& folder, Damage kind,
                            std::mt19937_64& random);

// After the program start: when it saved, the damaged file was kept as its backup (true when
// that was checked). Clears the way for the next save. Throws SoakFault.
bool checkAfterDamage(const std::filesystem::path& folder, const DamageDone& done, bool saved);

std::string describe(const DamageDone& done);

}  // namespace wtp1::soak

#pragma once
// Watches the save folder: after every change to a hiscore file the file is checked at once,
// so a damaged or half-written file is caught at the step that left it.
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "soak/hiscore_check.hpp"
#include "soak/soak_fault.hpp"

namespace wtp1::soak {

class SaveFolderGuard {
 public:
  explicit SaveFolderGuard(std::filesystem::path folder);
  ~SaveFolderGuard();
  SaveFolderGuard(const SaveFolderGuard&) = delete;
  SaveFolderGuard& operator=(const SaveFolderGuard&) = delete;

  // Cheap when nothing changed: one read of the change notices. Throws SoakFault.
  void checkChanges();
  // Checks both files as they are, notices or not.
  void checkAll();
  // The soak itself damaged the folder: the notices so far are dropped, and each file is judged
  // again once the game has written it.
  void startAfresh();

  int saves() const { return saves_; }

 private:
  struct Watched {
    HiscoreLayout layout;
    std::vector<HiscoreLine> lines;  // from the last check
    bool present = false;
    bool judged = true;  // false from a damage the soak did until the game writes the file
  };
  void check(const std::string& name);

  std::filesystem::path folder_;
  int notify_ = -1;
  std::map<std::string, Watched> files_;
  int saves_ = 0;
};

}  // namespace wtp1::soak

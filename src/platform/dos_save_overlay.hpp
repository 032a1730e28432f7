#pragma once
// The save folder laid over the game folder: reads look there first, and whatever the game
// writes into its own folder goes there, so that it survives rebuilds of the game folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_fd.hpp"
#include "platform/dos_listing_cache.hpp"

namespace wtp1::platform {

class SaveOverlay {
 public:
  // Off when there is no game folder or no save folder, or when both are the same folder.
  SaveOverlay(std::filesystem::path saveFolder, const std::filesystem::path& gameFolder);

  const std::filesystem::path& path() const { return path_; }
  bool isGameFolder(const FileId& folder) const { return gameFolder_ && *gameFolder_ == folder; }
  bool covers(const FileId& folder) const { return enabled_ && isGameFolder(folder); }

  // The save folder's stamp, nullopt while it does not exist.
  std::optional<FolderStamp> stamp() const;
  // The save folder's files replace the game folder's entries of the same host name. A save
  // folder that is missing or unreadable holds nothing; a create then reports it.
  void layOver(std::vector<Entry>& entries) const;
  // The save folder by descriptor, made first when it is not there; raises 70 when it cannot be.
  SharedFd folder() const;
  // A copy of an open game file as hostName in the save folder, open for reading and writing
  // at its start; from then on it stands for the game file.
  UniqueFd copyIn(int source, const std::string& hostName, std::string_view subject) const;

 private:
  SharedFd opened() const;

  std::filesystem::path path_;
  std::optional<FileId> gameFolder_;
  bool enabled_ = false;
};

}  // namespace wtp1::platform

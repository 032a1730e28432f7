#pragma once
// Folder listings as DOS shows them, and the cache that spares the folder search from reading
// unchanged folders again.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_fd.hpp"
#include "platform/dos_names.hpp"

namespace wtp1::platform {

struct Entry {
  std::string hostName;
  std::string dosName;
  FcbName fcb;
  FileId id;  // as listed: a file's own, a link's target's (none for a plain folder)
  bool folder = false;
  bool hidden = false;
  bool inSaveFolder = false;  // the save folder's file laid over the game folder
  bool link = false;
};

struct Listing {
  std::vector<Entry> entries;  // sorted by host name
  bool overlaid = false;       // the game folder, with the save folder laid over it

  std::optional<std::size_t> indexOf(const FcbName& name) const;
  const Entry* withHostName(std::string_view hostName) const;
};

// What a link leads to, when it stays inside its drive.
struct LinkTarget {
  bool folder = false;
  FileId id;
};
using LinkResolver = std::function<std::optional<LinkTarget>(const std::string& name)>;

// The files and folders of an open folder; links count when the resolver accepts them, anything
// else does not count. filesOnly leaves out folders and links. Unsorted and unnamed; the host
// errno of a failed read in error.
std::vector<Entry> readFolder(int folder, bool filesOnly, const LinkResolver& links, int& error);

// Sorts by host name and gives every entry its DOS name (fixedName for the host name fixedHost).
void nameEntries(std::vector<Entry>& entries, std::string_view fixedHost,
                 std::string_view fixedName);

// What tells that a folder has not changed: the same inode, and the same modification and
// change times (an entry added, removed or renamed, or the folder's permissions changed).
struct FolderStamp {
  FileId id;
  std::int64_t modified[2] = {};
  std::int64_t changed[2] = {};
  friend bool operator==(const FolderStamp&, const FolderStamp&) = default;
};

FolderStamp stampOf(const struct stat& st);

class ListingCache {
 public:
  explicit ListingCache(std::function<std::int64_t()> hostSeconds)
      : hostSeconds_(std::move(hostSeconds)) {}

  // The listing kept for a folder of a drive, if neither it nor the save folder over it changed.
  std::shared_ptr<const Listing> find(std::size_t drive, const FolderStamp& folder,
                                      const std::optional<FolderStamp>& saveFolder);
  // Keeps a listing, unless a stamp is too fresh to be trusted.
  void remember(std::size_t drive, const FolderStamp& folder,
                const std::optional<FolderStamp>& saveFolder,
                std::shared_ptr<const Listing> listing);
  // Our own changes may come within the clock step of a stamp.
  void forget() { cached_.clear(); }

 private:
  struct Cached {
    FolderStamp folder;
    std::optional<FolderStamp> saveFolder;
    std::shared_ptr<const Listing> listing;
    std::uint64_t lastUse = 0;
  };

  bool isSettled(const std::optional<FolderStamp>& stamp) const;

  std::function<std::int64_t()> hostSeconds_;
  std::map<std::pair<std::size_t, FileId>, Cached> cached_;
  std::uint64_t uses_ = 0;
};

}  // namespace wtp1::platform

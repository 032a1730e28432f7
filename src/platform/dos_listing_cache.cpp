/*
 * Reads a host folder into entries, gives them DOS names and keeps finished listings for reuse.
 * readFolder collects the raw entries; nameEntries must then sort and name them before a search by
 * DOS name can find anything. The cache holds listings by drive and folder identity, and hands one
 * out while the stamps of the folder and of its save folder are unchanged. Listings are shared and
 * constant, so one in use outlives its removal from the cache.
 */
#include "platform/dos_listing_cache.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wtp1::platform {

namespace {

// Enough for every folder along the deepest path the folder search walks, and some more.
constexpr std::size_t kCachedFolders = 32;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Folders are told by the folder's own record of their type; files are asked for their
// identity, which an open compares with what it opened.
std::optional<Entry> entryOf(int folder, const dirent& d, bool filesOnly,
                             const LinkResolver& links) {
  Entry e;
  e.hostName = d.d_name;
  e.hidden = e.hostName.front() == '.';
  if (d.d_type == DT_DIR) {
    e.folder = true;
    return filesOnly ? std::nullopt : std::optional<Entry>(std::move(e));
  }
  // A file system may leave the record's type unknown, so folders are tested for again below. An
  // entry that vanished since it was read is skipped, not an error. The link itself is looked at
  // here, not its target.
  struct stat st {};
  if (::fstatat(folder, d.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  e.id = idOf(st);
  if (S_ISREG(st.st_mode)) return e;
  if (filesOnly) return std::nullopt;
  if (S_ISDIR(st.st_mode)) {
    e.folder = true;
    return e;
  }
  if (!S_ISLNK(st.st_mode)) return std::nullopt;
  // The resolver decides whether the link's target may show; without a target the entry is
  // dropped. Otherwise it takes the target's kind and identity, to match what opening it would
  // reach.
  const std::optional<LinkTarget> target = links(e.hostName);
  if (!target) return std::nullopt;
  e.link = true;
  e.folder = target->folder;
  e.id = target->id;
  return e;
}

}  // namespace

std::optional<std::size_t> Listing::indexOf(const FcbName& name) const {
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [&name](const Entry& e) { return e.fcb == name; });
  if (it == entries.end()) return std::nullopt;
  return static_cast<std::size_t>(it - entries.begin());
}

const Entry* Listing::withHostName(std::string_view hostName) const {
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [hostName](const Entry& e) { return e.hostName == hostName; });
  return it == entries.end() ? nullptr : &*it;
}

// On failure error is set and the entries read so far are still returned, so a caller must check
// error before it takes the result as complete.
std::vector<Entry> readFolder(int folder, bool filesOnly, const LinkResolver& links, int& error) {
  std::vector<Entry> entries;
  // A descriptor of its own gives this scan its own read position and lets closedir close it
  // without touching the caller's folder.
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return entries;
  }
  const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  // fdopendir takes over the descriptor only when it succeeds, so here it is closed by hand, after
  // errno is saved.
  if (!dir) {
    error = errno;
    ::close(fd);
    return entries;
  }
  while (true) {
    // readdir returns null both at the end and on failure, and errno alone tells them apart. It is
    // cleared on each round because entryOf's host calls may have set it.
    errno = 0;
    const dirent* d = ::readdir(dir.get());
    if (d == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    if (std::optional<Entry> e = entryOf(fd, *d, filesOnly, links))
      entries.push_back(std::move(*e));
  }
  return entries;
}

void nameEntries(std::vector<Entry>& entries, std::string_view fixedHost,
                 std::string_view fixedName) {
  // The host gives entries in no fixed order. Sorting first makes the names handed out the same on
  // each reading, as they depend on which entry comes first.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.hostName < b.hostName; });
  std::vector<ShortNameRequest> requests;
  requests.reserve(entries.size());
  for (const Entry& e : entries) {
    const bool fixed = !fixedHost.empty() && !e.folder && e.hostName == fixedHost;
    requests.push_back({e.hostName, fixed ? fixedName : std::string_view{}});
  }
  const std::vector<std::string> names = assignShortNames(requests);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].dosName = names[i];
    // An alias number too long for 8 characters cannot be named; leave it unmatched.
    entries[i].fcb = FcbName::parse(names[i], false).value_or(FcbName{});
  }
}

// The change time is kept beside the modification time because a program can set the latter back,
// but not the former.
FolderStamp stampOf(const struct stat& st) {
  return FolderStamp{
      idOf(st), {st.st_mtim.tv_sec, st.st_mtim.tv_nsec}, {st.st_ctim.tv_sec, st.st_ctim.tv_nsec}};
}

std::shared_ptr<const Listing> ListingCache::find(std::size_t drive, const FolderStamp& folder,
                                                  const std::optional<FolderStamp>& saveFolder) {
  const auto it = cached_.find({drive, folder.id});
  if (it == cached_.end()) return nullptr;
  // A save folder that appeared or went away counts as a change too, since an empty stamp differs
  // from a set one.
  if (it->second.folder != folder || it->second.saveFolder != saveFolder) {
    cached_.erase(it);
    return nullptr;
  }
  it->second.lastUse = ++uses_;
  return it->second.listing;
}

void ListingCache::remember(std::size_t drive, const FolderStamp& folder,
                            const std::optional<FolderStamp>& saveFolder,
                            std::shared_ptr<const Listing> listing) {
  if (!isSettled(folder) || !isSettled(saveFolder)) return;
  // Makes room before inserting by dropping the listing used longest ago, so the cache stays
  // within its limit.
  if (cached_.size() >= kCachedFolders) {
    cached_.erase(std::min_element(
        cached_.begin(), cached_.end(),
        [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; }));
  }
  cached_.insert_or_assign({drive, folder.id},
                           Cached{folder, saveFolder, std::move(listing), ++uses_});
}

// File system times are coarse: a change within the same clock step as a stamp leaves it as it
// was. Only a folder left alone for a while can be trusted by its stamp.
bool ListingCache::isSettled(const std::optional<FolderStamp>& stamp) const {
  constexpr std::int64_t kSettleSeconds = 2;
  // The later of the two times counts: modified at 100 and changed at 101, a folder is unsettled
  // at 102 and settled at 103. A time ahead of the clock is unsettled; an absent save folder is
  // settled.
  return !stamp ||
         hostSeconds_() - std::max(stamp->modified[0], stamp->changed[0]) >= kSettleSeconds;
}

}  // namespace wtp1::platform

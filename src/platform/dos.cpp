#include "platform/dos.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos_names.hpp"

namespace wtp1::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kFirstHandle = 5;
constexpr std::size_t kMaxOpenFiles = 15;
constexpr std::size_t kDriveCount = 26;
// Enough for every folder along the deepest path the folder search walks, and some more.
constexpr std::size_t kCachedFolders = 32;

std::string describe(DosErrorCode code) {
  switch (code) {
    case DosErrorCode::BadFileNumber:
      return "bad file number";
    case DosErrorCode::FileNotFound:
      return "file not found";
    case DosErrorCode::DiskFull:
      return "disk full";
    case DosErrorCode::BadFileName:
      return "bad file name";
    case DosErrorCode::TooManyFiles:
      return "too many files";
    case DosErrorCode::PermissionDenied:
      return "permission denied";
    case DosErrorCode::DiskNotReady:
      return "disk not ready";
    case DosErrorCode::DiskMediaError:
      return "disk-media error";
    case DosErrorCode::RenameAcrossDisks:
      return "rename across disks";
    case DosErrorCode::PathFileAccessError:
      return "path/file access error";
    case DosErrorCode::PathNotFound:
      return "path not found";
  }
  return "error";
}

[[noreturn]] void raise(DosErrorCode code, std::string_view subject) {
  throw DosError(code, describe(code) + " (DOS error " + std::to_string(static_cast<int>(code)) +
                           "): " + std::string(subject));
}

[[noreturn]] void raiseErrno(int hostErrno, std::string_view subject, bool folderOnTheWay = false) {
  raise(dosErrorFromErrno(hostErrno, folderOnTheWay), subject);
}

char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

int driveIndex(char letter) {
  const char up = upperAscii(letter);
  return (up >= 'A' && up <= 'Z') ? up - 'A' : -1;
}

char driveLetter(std::size_t index) {
  return static_cast<char>('A' + index);
}

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool isInside(const fs::path& canonicalPath, const fs::path& canonicalRoot) {
  const auto [rootEnd, pathEnd] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(),
                                                canonicalPath.begin(), canonicalPath.end());
  return rootEnd == canonicalRoot.end();
}

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

std::optional<FileId> fileIdOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

struct OpenFile {
  UniqueFd fd;
  OpenMode mode;
};

struct Entry {
  std::string hostName;
  std::string dosName;
  FcbName fcb;
  bool folder = false;
  bool hidden = false;
  bool inSaveFolder = false;  // the save folder's file laid over the game folder
  bool link = false;
};

struct Listing {
  std::vector<Entry> entries;  // sorted by host name
  bool overlaid = false;       // the game folder, with the save folder laid over it

  std::optional<std::size_t> indexOf(const FcbName& name) const {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&name](const Entry& e) { return e.fcb == name; });
    if (it == entries.end()) return std::nullopt;
    return static_cast<std::size_t>(it - entries.begin());
  }
};

// A folder on a drive, by host names and by DOS names from the drive's root.
struct Location {
  std::size_t drive = 0;
  std::vector<std::string> host;
  std::vector<std::string> dos;
  bool viaLink = false;  // a link was followed on the way, so the host path must be checked
};

// A DOS path taken apart. parts always holds at least the last part, which is empty for "C:"
// and "C:\"; empty parts between separators count as ".".
struct ParsedPath {
  std::size_t drive = 0;
  bool absolute = false;
  std::vector<std::string_view> parts;

  std::string_view leaf() const { return parts.back(); }
  bool leafIsFolder() const { return leaf().empty() || leaf() == "." || leaf() == ".."; }
};

// A path whose last part names an entry (or, when it does not exist, where it would go).
struct Resolved {
  Location folder;
  std::shared_ptr<const Listing> listing;
  FcbName name;
  std::optional<std::size_t> index;  // of the entry in listing, if there is one

  const Entry* entry() const { return index ? &listing->entries[*index] : nullptr; }
  bool overlaid() const { return listing->overlaid; }
};

// What tells that a folder has not changed: the same inode, and the same modification and
// change times (an entry added, removed or renamed, or the folder's permissions changed).
struct FolderStamp {
  FileId id;
  std::int64_t modified[2] = {};
  std::int64_t changed[2] = {};
  friend bool operator==(const FolderStamp&, const FolderStamp&) = default;
};

FolderStamp stampOf(const struct stat& st) {
  return FolderStamp{FileId{st.st_dev, st.st_ino},
                     {st.st_mtim.tv_sec, st.st_mtim.tv_nsec},
                     {st.st_ctim.tv_sec, st.st_ctim.tv_nsec}};
}

std::optional<FolderStamp> stampOf(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
  return stampOf(st);
}

std::int64_t realSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

struct CachedListing {
  FolderStamp folder;
  std::optional<FolderStamp> saveFolder;
  std::shared_ptr<const Listing> listing;
  std::uint64_t lastUse = 0;
};

std::uint8_t selectionBits(const Entry& e) {
  return static_cast<std::uint8_t>((e.folder ? attr::Directory : 0) |
                                   (e.hidden ? attr::Hidden : 0));
}

// DOS lists plain files always and folders, hidden and system entries only when asked for.
bool isSelected(const Entry& e, std::uint8_t requested) {
  if (requested == attr::Volume) return false;  // only the volume label, and there is none
  constexpr std::uint8_t kRestricting = attr::Directory | attr::Hidden | attr::System;
  return (selectionBits(e) & ~requested & kRestricting) == 0;
}

}  // namespace

DosError::DosError(int number, const std::string& what)
    : std::runtime_error(what), number_(number) {}

DosErrorCode dosErrorFromErrno(int hostErrno, bool folderOnTheWay) {
  switch (hostErrno) {
    case ENOENT:
      return folderOnTheWay ? DosErrorCode::PathNotFound : DosErrorCode::FileNotFound;
    case ENOTDIR:
      return DosErrorCode::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
      return DosErrorCode::PermissionDenied;
    case ENAMETOOLONG:
    case EINVAL:
      return DosErrorCode::BadFileName;
    case EIO:
      return DosErrorCode::DiskMediaError;
    case ENOSPC:
    case EDQUOT:
      return DosErrorCode::DiskFull;
    case EMFILE:
    case ENFILE:
      return DosErrorCode::TooManyFiles;
    case EBADF:
      return DosErrorCode::BadFileNumber;
    default:
      return DosErrorCode::PathFileAccessError;
  }
}

struct Dos::Impl {
  struct Drive {
    fs::path root;  // canonical
    Location current;
  };

  std::array<std::optional<Drive>, kDriveCount> drives;
  char currentDrive = 'C';
  std::optional<FileId> gameFolder;
  fs::path saveFolder;
  bool overlayEnabled = false;
  std::string executableHostName;
  std::string executableDosName;
  std::array<std::optional<OpenFile>, kMaxOpenFiles> files;
  std::vector<std::string> found;  // the active listing
  std::size_t foundNext = 0;
  mutable std::map<std::pair<std::size_t, std::string>, CachedListing> cache;
  mutable std::uint64_t cacheUses = 0;
  std::function<std::int64_t()> hostSeconds;
  std::function<void()> afterRename;

  explicit Impl(DosConfig config);

  // --- drives and paths -------------------------------------------------------------------

  const Drive& drive(std::size_t index, std::string_view subject) const {
    if (index >= kDriveCount || !drives[index]) raise(DosErrorCode::DiskNotReady, subject);
    return *drives[index];
  }

  ParsedPath parse(std::string_view path) const {
    if (path.empty()) raise(DosErrorCode::BadFileName, "an empty path");
    ParsedPath parsed;
    std::string_view rest = path;
    int index = driveIndex(currentDrive);
    if (path.size() >= 2 && path[1] == ':') {
      index = driveIndex(path[0]);
      if (index < 0) raise(DosErrorCode::BadFileName, path);
      rest.remove_prefix(2);
    }
    if (index < 0) raise(DosErrorCode::DiskNotReady, path);
    parsed.drive = static_cast<std::size_t>(index);
    drive(parsed.drive, path);
    parsed.absolute = !rest.empty() && isSeparator(rest.front());
    if (parsed.absolute) rest.remove_prefix(1);
    while (true) {
      const auto sep = std::find_if(rest.begin(), rest.end(), isSeparator);
      parsed.parts.push_back(rest.substr(0, static_cast<std::size_t>(sep - rest.begin())));
      if (sep == rest.end()) break;
      rest.remove_prefix(static_cast<std::size_t>(sep - rest.begin()) + 1);
    }
    return parsed;
  }

  fs::path hostPath(const Location& at) const {
    fs::path path = drives[at.drive]->root;
    for (const std::string& name : at.host) path /= name;
    return path;
  }

  std::string dosPath(const Location& at) const {
    std::string path = {driveLetter(at.drive), ':', '\\'};
    for (std::size_t i = 0; i < at.dos.size(); ++i) path += (i ? "\\" : "") + at.dos[i];
    return path;
  }

  // The folder a path starts from: the drive's root or its current folder. A drive whose host
  // folder is gone is a drive without a medium.
  Location start(const ParsedPath& path) const {
    const Drive& d = drive(path.drive, "drive");
    struct stat st {};
    const int error = ::stat(d.root.c_str(), &st) != 0 ? errno : 0;
    if (error != 0 || !S_ISDIR(st.st_mode)) {
      raise(error == EIO ? DosErrorCode::DiskMediaError : DosErrorCode::DiskNotReady,
            std::string{driveLetter(path.drive), ':'});
    }
    if (path.absolute) return Location{path.drive, {}, {}, false};
    return d.current;
  }

  void checkInside(const Location& at, const fs::path& host, std::string_view subject,
                   DosErrorCode outside) const {
    std::error_code ec;
    const fs::path real = fs::canonical(host, ec);
    if (ec || !isInside(real, drives[at.drive]->root)) raise(outside, subject);
  }

  static FcbName nameOf(std::string_view part, bool allowWildcards) {
    const std::optional<FcbName> name = FcbName::parse(part, allowWildcards);
    if (!name) raise(DosErrorCode::BadFileName, part);
    return *name;
  }

  void enter(Location& at, std::string_view part) const {
    if (part.empty() || part == ".") return;
    if (part == "..") {
      if (at.host.empty()) raise(DosErrorCode::PathNotFound, "..");
      at.host.pop_back();
      at.dos.pop_back();
      return;
    }
    const FcbName name = nameOf(part, false);
    const std::shared_ptr<const Listing> listing = list(at);
    const std::optional<std::size_t> index = listing->indexOf(name);
    if (!index || !listing->entries[*index].folder) raise(DosErrorCode::PathNotFound, part);
    const Entry& e = listing->entries[*index];
    at.host.push_back(e.hostName);
    at.dos.push_back(e.dosName);
    at.viaLink = at.viaLink || e.link;
  }

  // Walks the first count parts of a path as folders.
  Location walk(const ParsedPath& path, std::size_t count) const {
    Location at = start(path);
    for (std::size_t i = 0; i < count; ++i) enter(at, path.parts[i]);
    return at;
  }

  Location walkFolderPart(const ParsedPath& path) const {
    return walk(path, path.parts.size() - 1);
  }

  Resolved resolve(const ParsedPath& path, bool allowMissing) const {
    Resolved r{walkFolderPart(path), {}, nameOf(path.leaf(), false), std::nullopt};
    r.listing = list(r.folder);
    r.index = r.listing->indexOf(r.name);
    if (!r.index && !allowMissing) raise(DosErrorCode::FileNotFound, path.leaf());
    return r;
  }

  Resolved resolveFile(std::string_view dosPath, bool allowMissing) const {
    const ParsedPath path = parse(dosPath);
    if (path.leafIsFolder()) raise(DosErrorCode::BadFileName, dosPath);
    Resolved r = resolve(path, allowMissing);
    if (r.entry() != nullptr && r.entry()->folder) {
      raise(DosErrorCode::PathFileAccessError, dosPath);
    }
    return r;
  }

  fs::path hostPathOf(const Resolved& r) const {
    return (r.entry()->inSaveFolder ? saveFolder : hostPath(r.folder)) / r.entry()->hostName;
  }

  // The host file behind an existing entry, checked to lie inside its drive when a link led there.
  fs::path checkedHostPath(const Resolved& r, std::string_view subject) const {
    fs::path host = hostPathOf(r);
    if (!r.entry()->inSaveFolder && (r.folder.viaLink || r.entry()->link)) {
      checkInside(r.folder, host, subject, DosErrorCode::FileNotFound);
    }
    return host;
  }

  // --- folder listings --------------------------------------------------------------------

  // Reads the entries of a folder. Links count when their target is inside the drive; anything
  // but files and folders does not count.
  std::vector<Entry> readFolder(const fs::path& folder, const fs::path& driveRoot, bool filesOnly,
                                int& error) const {
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::optional<Entry> e = entryOf(*it, driveRoot, filesOnly);
      if (e) entries.push_back(std::move(*e));
    }
    error = ec ? ec.value() : 0;
    return entries;
  }

  static std::optional<Entry> entryOf(const fs::directory_entry& de, const fs::path& driveRoot,
                                      bool filesOnly) {
    Entry e;
    e.hostName = de.path().filename().string();
    e.hidden = e.hostName.front() == '.';
    std::error_code ec;
    fs::file_type type = de.symlink_status(ec).type();
    if (type == fs::file_type::symlink) {
      if (filesOnly) return std::nullopt;
      const fs::path target = fs::canonical(de.path(), ec);
      if (ec || !isInside(target, driveRoot)) return std::nullopt;
      e.link = true;
      type = fs::status(target, ec).type();
    }
    if (ec) return std::nullopt;
    if (type == fs::file_type::directory && !filesOnly) {
      e.folder = true;
    } else if (type != fs::file_type::regular) {
      return std::nullopt;
    }
    return e;
  }

  [[noreturn]] void raiseListingError(const Location& at, int error) const {
    if (at.host.empty()) {
      raise(error == EIO ? DosErrorCode::DiskMediaError : DosErrorCode::DiskNotReady, dosPath(at));
    }
    raiseErrno(error, dosPath(at), true);
  }

  // The entries of a folder. The folder search lists every folder along a path for every entry
  // it looks at, so unchanged folders come from the cache.
  std::shared_ptr<const Listing> list(const Location& at) const {
    const fs::path folder = hostPath(at);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) raiseListingError(at, errno);
    if (!S_ISDIR(st.st_mode)) raiseListingError(at, ENOTDIR);
    if (at.viaLink) checkInside(at, folder, dosPath(at), DosErrorCode::PathNotFound);
    const FolderStamp stamp = stampOf(st);
    const bool isGameFolder = gameFolder && *gameFolder == stamp.id;
    const bool overlaid = isGameFolder && overlayEnabled;
    const std::optional<FolderStamp> saveStamp =
        overlaid ? stampOf(saveFolder) : std::optional<FolderStamp>{};

    auto key = std::make_pair(at.drive, folder.native());
    if (const auto it = cache.find(key); it != cache.end()) {
      if (it->second.folder == stamp && it->second.saveFolder == saveStamp) {
        it->second.lastUse = ++cacheUses;
        return it->second.listing;
      }
      cache.erase(it);
    }
    int error = 0;
    std::vector<Entry> entries = readFolder(folder, drives[at.drive]->root, false, error);
    if (error != 0) raiseListingError(at, error);
    if (overlaid) layOverSaveFolder(entries);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.hostName < b.hostName; });
    nameEntries(entries, isGameFolder);
    auto listing = std::make_shared<const Listing>(Listing{std::move(entries), overlaid});
    if (isSettled(stamp) && isSettled(saveStamp)) {
      remember(std::move(key), {stamp, saveStamp, listing});
    }
    return listing;
  }

  // File system times are coarse: a change within the same clock step as a stamp leaves it as
  // it was. Only a folder left alone for a while can be trusted by its stamp.
  bool isSettled(const std::optional<FolderStamp>& stamp) const {
    constexpr std::int64_t kSettleSeconds = 2;
    return !stamp ||
           hostSeconds() - std::max(stamp->modified[0], stamp->changed[0]) >= kSettleSeconds;
  }

  void remember(std::pair<std::size_t, std::string> key, CachedListing entry) const {
    if (cache.size() >= kCachedFolders) {
      cache.erase(std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
      }));
    }
    entry.lastUse = ++cacheUses;
    cache.insert_or_assign(std::move(key), std::move(entry));
  }

  // Our own changes may come within the clock step of a stamp.
  void forgetCachedListings() const { cache.clear(); }

  // The save folder's files replace the game folder's entries of the same host name.
  void layOverSaveFolder(std::vector<Entry>& entries) const {
    // A save folder that is missing or unreadable holds nothing; a create then reports it.
    int error = 0;
    std::vector<Entry> saved = readFolder(saveFolder, saveFolder, true, error);
    std::unordered_map<std::string, std::size_t> byHostName;
    for (std::size_t i = 0; i < entries.size(); ++i) byHostName.emplace(entries[i].hostName, i);
    for (Entry& s : saved) {
      s.inSaveFolder = true;
      const auto same = byHostName.find(s.hostName);
      if (same != byHostName.end()) {
        entries[same->second] = std::move(s);
      } else {
        entries.push_back(std::move(s));
      }
    }
  }

  void nameEntries(std::vector<Entry>& entries, bool isGameFolder) const {
    std::vector<ShortNameRequest> requests;
    requests.reserve(entries.size());
    for (const Entry& e : entries) {
      const bool executable = isGameFolder && !e.folder && e.hostName == executableHostName;
      requests.push_back({e.hostName, executable ? executableDosName : std::string_view{}});
    }
    const std::vector<std::string> names = assignShortNames(requests);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      entries[i].dosName = names[i];
      // An alias number too long for 8 characters cannot be named; leave it unmatched.
      entries[i].fcb = FcbName::parse(names[i], false).value_or(FcbName{});
    }
  }

  // --- files ------------------------------------------------------------------------------

  void forgetListing() {
    found.clear();
    foundNext = 0;
  }

  std::size_t freeSlot(std::string_view subject) const {
    const auto it = std::find_if(files.begin(), files.end(),
                                 [](const std::optional<OpenFile>& f) { return !f.has_value(); });
    if (it == files.end()) raise(DosErrorCode::TooManyFiles, subject);
    return static_cast<std::size_t>(it - files.begin());
  }

  std::optional<OpenFile>& slotOf(int handle) {
    const bool inRange =
        handle >= kFirstHandle && handle < kFirstHandle + static_cast<int>(kMaxOpenFiles);
    if (!inRange || !files[static_cast<std::size_t>(handle - kFirstHandle)]) {
      raise(DosErrorCode::BadFileNumber, "handle " + std::to_string(handle));
    }
    return files[static_cast<std::size_t>(handle - kFirstHandle)];
  }

  OpenFile& file(int handle) { return *slotOf(handle); }

  int store(std::size_t slot, int fd, OpenMode mode, std::string_view subject) {
    UniqueFd owned(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      raise(DosErrorCode::PathFileAccessError, subject);
    }
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) {
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    files[slot] = OpenFile{std::move(owned), mode};
    return kFirstHandle + static_cast<int>(slot);
  }

  void ensureSaveFolder() const {
    std::error_code ec;
    fs::create_directories(saveFolder, ec);
    if (ec || !fs::is_directory(saveFolder, ec)) {
      raise(DosErrorCode::PermissionDenied, "cannot create the save folder " + saveFolder.string());
    }
  }

  // Writing a game file writes a copy in the save folder, which from then on stands for it.
  fs::path copyToSaveFolder(const fs::path& source, const std::string& hostName,
                            std::string_view subject) const {
    ensureSaveFolder();
    const fs::path target = saveFolder / hostName;
    std::error_code ec;
    forgetCachedListings();
    fs::copy_file(source, target, ec);
    if (ec) raiseErrno(ec.value(), subject);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                    ec);
    return target;
  }

  // Where a create or the new name of a rename goes on the host, and whether something the
  // listing does not show could be in the way.
  struct Target {
    fs::path host;
    bool isNew;
  };

  Target targetFor(const Resolved& r, std::string_view subject) const {
    const bool inSave = r.overlaid();
    if (inSave) ensureSaveFolder();
    const fs::path folder = inSave ? saveFolder : hostPath(r.folder);
    const Entry* e = r.entry();
    if (e == nullptr) return {folder / lowerAscii(r.name.toString()), true};
    if (inSave) return {folder / e->hostName, !e->inSaveFolder};
    return {checkedHostPath(r, subject), false};
  }

  // A name that the game folder alone holds cannot be changed: the game folder stays as built.
  fs::path changeableHostPath(const Resolved& r, std::string_view subject) const {
    if (r.overlaid() && !r.entry()->inSaveFolder) raise(DosErrorCode::PermissionDenied, subject);
    return checkedHostPath(r, subject);
  }
};

Dos::Impl::Impl(DosConfig config)
    : saveFolder(std::move(config.saveFolder)),
      executableHostName(std::move(config.executableHostName)),
      hostSeconds(config.hostSeconds ? std::move(config.hostSeconds) : realSeconds),
      afterRename(std::move(config.afterRename)) {
  if (config.drives.empty() && !config.gameFolder.empty()) config.drives['C'] = config.gameFolder;
  for (const auto& [letter, folder] : config.drives) {
    const int index = driveIndex(letter);
    if (index < 0) {
      throw std::invalid_argument(std::string("drive letter '") + letter + "' is not A to Z");
    }
    std::error_code ec;
    fs::path root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec)) {
      throw std::invalid_argument(std::string("drive ") + upperAscii(letter) + ": the folder '" +
                                  folder.string() + "' does not exist or is not a folder");
    }
    drives[static_cast<std::size_t>(index)] =
        Drive{std::move(root), Location{static_cast<std::size_t>(index), {}, {}, false}};
  }
  if (!isShortName(config.executableDosName)) {
    throw std::invalid_argument("'" + config.executableDosName + "' is not a DOS 8.3 file name");
  }
  executableDosName = FcbName::parse(config.executableDosName, false)->toString();
  if (!config.gameFolder.empty()) gameFolder = fileIdOf(config.gameFolder);
  overlayEnabled = gameFolder && !saveFolder.empty() && fileIdOf(saveFolder) != gameFolder;
  if (!drives['C' - 'A']) {
    const auto first = std::find_if(drives.begin(), drives.end(),
                                    [](const std::optional<Drive>& d) { return d.has_value(); });
    if (first != drives.end()) {
      currentDrive = driveLetter(static_cast<std::size_t>(first - drives.begin()));
    }
  }
}

Dos::Dos(DosConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}
Dos::~Dos() = default;
Dos::Dos(Dos&&) noexcept = default;
Dos& Dos::operator=(Dos&&) noexcept = default;

char Dos::currentDrive() const {
  return impl_->currentDrive;
}

void Dos::selectDrive(char letter) {
  impl_->currentDrive = upperAscii(letter);
}

void Dos::changeFolder(std::string_view dosPath) {
  const ParsedPath path = impl_->parse(dosPath);
  impl_->drives[path.drive]->current = impl_->walk(path, path.parts.size());
}

std::string Dos::currentFolder(char drive) const {
  const int index = driveIndex(drive == 0 ? impl_->currentDrive : drive);
  if (index < 0) raise(DosErrorCode::DiskNotReady, std::string(1, drive));
  return impl_->dosPath(impl_->drive(static_cast<std::size_t>(index), "drive").current);
}

std::optional<std::string> Dos::findFirst(std::string_view mask, std::uint8_t attributes) {
  impl_->forgetListing();
  const ParsedPath path = impl_->parse(mask);
  const Location at = impl_->walkFolderPart(path);
  const std::shared_ptr<const Listing> listing = impl_->list(at);
  if (path.leaf() == "." || path.leaf() == "..") return std::nullopt;  // never listed
  const FcbName pattern = Impl::nameOf(path.leaf(), true);
  for (const Entry& e : listing->entries) {
    if (isSelected(e, attributes) && e.fcb.matches(pattern)) impl_->found.push_back(e.dosName);
  }
  return findNext();
}

std::optional<std::string> Dos::findNext() {
  if (impl_->foundNext >= impl_->found.size()) return std::nullopt;
  return impl_->found[impl_->foundNext++];
}

std::uint8_t Dos::attributes(std::string_view dosPath) {
  const ParsedPath path = impl_->parse(dosPath);
  if (path.leafIsFolder()) {
    impl_->list(impl_->walk(path, path.parts.size()));
    return attr::Directory;
  }
  const Resolved r = impl_->resolve(path, false);
  const Entry& e = *r.entry();
  const auto hidden = static_cast<std::uint8_t>(e.hidden ? attr::Hidden : 0);
  if (e.folder) return attr::Directory | hidden;
  // A game file is written through a copy, so the game can always write it.
  const bool writable =
      (r.overlaid() && !e.inSaveFolder) || ::access(impl_->hostPathOf(r).c_str(), W_OK) == 0;
  return static_cast<std::uint8_t>(attr::Archive | hidden | (writable ? 0 : attr::ReadOnly));
}

int Dos::open(std::string_view dosPath, OpenMode mode) {
  const std::size_t slot = impl_->freeSlot(dosPath);
  const Resolved r = impl_->resolveFile(dosPath, false);
  fs::path host = impl_->checkedHostPath(r, dosPath);
  if (mode != OpenMode::Read && r.overlaid() && !r.entry()->inSaveFolder) {
    host = impl_->copyToSaveFolder(host, r.entry()->hostName, dosPath);
  }
  const int access = mode == OpenMode::Read    ? O_RDONLY
                     : mode == OpenMode::Write ? O_WRONLY
                                               : O_RDWR;
  // Non-blocking only for the open itself, so a pipe slipped in meanwhile cannot hang it.
  const int fd = ::open(host.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) raiseErrno(errno, dosPath);
  return impl_->store(slot, fd, mode, dosPath);
}

int Dos::create(std::string_view dosPath) {
  const std::size_t slot = impl_->freeSlot(dosPath);
  const Resolved r = impl_->resolveFile(dosPath, true);
  const Impl::Target target = impl_->targetFor(r, dosPath);
  // A new name must not reach through something the listing hides, such as a link out.
  const int fresh = target.isNew ? O_EXCL | O_NOFOLLOW : 0;
  impl_->forgetCachedListings();
  const int fd =
      ::open(target.host.c_str(),
             O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | fresh, 0666);
  if (fd < 0) raiseErrno(errno, dosPath);
  return impl_->store(slot, fd, OpenMode::ReadWrite, dosPath);
}

std::size_t Dos::read(int handle, std::span<std::uint8_t> out) {
  OpenFile& f = impl_->file(handle);
  if (f.mode == OpenMode::Write) {
    raise(DosErrorCode::PathFileAccessError, "read from a write handle");
  }
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(f.fd.get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseErrno(errno, "read");
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t Dos::write(int handle, std::span<const std::uint8_t> data) {
  OpenFile& f = impl_->file(handle);
  if (f.mode == OpenMode::Read) raise(DosErrorCode::PathFileAccessError, "write to a read handle");
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(f.fd.get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) raiseErrno(n < 0 ? errno : ENOSPC, "write");
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::uint32_t Dos::seek(int handle, std::int32_t offset, SeekOrigin origin) {
  const int fd = impl_->file(handle).fd.get();
  off_t base = 0;
  if (origin == SeekOrigin::Current) base = ::lseek(fd, 0, SEEK_CUR);
  if (origin == SeekOrigin::End) {
    struct stat st {};
    base = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) raiseErrno(errno, "seek");
  const off_t target = base + offset;
  if (target < 0 || target > std::numeric_limits<std::uint32_t>::max()) {
    raiseErrno(EINVAL, "seek to " + std::to_string(target));
  }
  if (::lseek(fd, target, SEEK_SET) < 0) raiseErrno(errno, "seek");
  return static_cast<std::uint32_t>(target);
}

void Dos::close(int handle) {
  impl_->slotOf(handle).reset();
}

void Dos::rename(std::string_view from, std::string_view to) {
  const ParsedPath fromPath = impl_->parse(from);
  const ParsedPath toPath = impl_->parse(to);
  if (fromPath.drive != toPath.drive) raise(DosErrorCode::RenameAcrossDisks, to);
  if (fromPath.leafIsFolder() || toPath.leafIsFolder()) raise(DosErrorCode::BadFileName, to);
  const Resolved source = impl_->resolve(fromPath, false);
  const fs::path sourceHost = impl_->changeableHostPath(source, from);
  const Resolved dest = impl_->resolve(toPath, true);
  if (dest.entry() != nullptr && (dest.entry()->folder || source.entry()->folder)) {
    raise(DosErrorCode::PathFileAccessError, to);
  }
  const Impl::Target target = impl_->targetFor(dest, to);
  std::error_code ec;
  if (fs::equivalent(sourceHost, target.host, ec)) return;  // the same file under its own name
  if (target.isNew && fs::symlink_status(target.host, ec).type() != fs::file_type::not_found) {
    raise(DosErrorCode::PermissionDenied, to);  // something the listing hides is in the way
  }
  // The host would replace a read-only file all the same; DOS writes none.
  if (!target.isNew && ::access(target.host.c_str(), W_OK) != 0) {
    raise(DosErrorCode::PermissionDenied, to);
  }
  impl_->forgetCachedListings();
  if (::rename(sourceHost.c_str(), target.host.c_str()) != 0) raiseErrno(errno, to);
  if (impl_->afterRename) impl_->afterRename();
}

void Dos::remove(std::string_view dosPath) {
  const Resolved r = impl_->resolveFile(dosPath, false);
  const fs::path host = impl_->changeableHostPath(r, dosPath);
  impl_->forgetCachedListings();
  if (::unlink(host.c_str()) != 0) raiseErrno(errno, dosPath);
}

std::optional<std::string> Dos::dosPathOf(const fs::path& hostFolder) const {
  std::error_code ec;
  const fs::path target = fs::canonical(hostFolder, ec);
  if (ec || !fs::is_directory(target, ec)) return std::nullopt;
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < kDriveCount; ++i) {
    const auto& d = impl_->drives[i];
    if (!d || !isInside(target, d->root)) continue;
    if (!best ||
        std::distance(d->root.begin(), d->root.end()) >
            std::distance(impl_->drives[*best]->root.begin(), impl_->drives[*best]->root.end())) {
      best = i;
    }
  }
  if (!best) return std::nullopt;
  Location at{*best, {}, {}, false};
  try {
    for (const fs::path& part : target.lexically_relative(impl_->drives[*best]->root)) {
      if (part == ".") continue;
      const std::shared_ptr<const Listing> listing = impl_->list(at);
      const auto e =
          std::find_if(listing->entries.begin(), listing->entries.end(), [&part](const Entry& x) {
            return x.folder && !x.inSaveFolder && x.hostName == part.string();
          });
      if (e == listing->entries.end()) return std::nullopt;
      at.host.push_back(e->hostName);
      at.dos.push_back(e->dosName);
    }
  } catch (const DosError&) {
    return std::nullopt;
  }
  return impl_->dosPath(at);
}

fs::path Dos::hostPathOf(std::string_view dosPath) {
  const ParsedPath path = impl_->parse(dosPath);
  if (path.leafIsFolder()) {
    const Location at = impl_->walk(path, path.parts.size());
    const fs::path host = impl_->hostPath(at);
    if (at.viaLink) impl_->checkInside(at, host, dosPath, DosErrorCode::PathNotFound);
    return host;
  }
  return impl_->checkedHostPath(impl_->resolve(path, false), dosPath);
}

}  // namespace wtp1::platform

#include "platform/dos.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_error.hpp"
#include "platform/dos_fd.hpp"
#include "platform/dos_handles.hpp"
#include "platform/dos_listing_cache.hpp"
#include "platform/dos_names.hpp"
#include "platform/dos_paths.hpp"
#include "platform/dos_save_overlay.hpp"

namespace wtp1::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDriveCount = 26;
constexpr int kFileFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int driveIndex(char letter) {
  const char up = upperAscii(letter);
  return (up >= 'A' && up <= 'Z') ? up - 'A' : -1;
}

char driveLetter(std::size_t index) {
  return static_cast<char>('A' + index);
}

bool isInside(const fs::path& canonicalPath, const fs::path& canonicalRoot) {
  const auto [rootEnd, pathEnd] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(),
                                                canonicalPath.begin(), canonicalPath.end());
  return rootEnd == canonicalRoot.end();
}

std::int64_t realSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// DOS's read-only attribute stands for the owner's write bit of the file's mode, which binds root
// too, who may write any file. The mode is all that is asked: the browser's file system answers
// no access question about a descriptor (faccessat with AT_EMPTY_PATH fails there).
bool isReadOnly(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

// What the listing does not show, named for a message.
const char* kindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISLNK(st.st_mode)) return "a link";
  return "something that is no file";
}

// Another program's save of the same folder takes a moment; one that keeps it longer is stuck.
constexpr int kLockWaitMs = 10'000;
constexpr int kLockPollMs = 5;

// False when the folder stays held by another program past the wait.
bool waitForLock(int folder) {
  for (int waited = 0;;) {
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;  // a file system without locks: nobody can hold it
    if (waited >= kLockWaitMs) return false;
    const timespec pause{0, kLockPollMs * 1'000'000L};
    ::nanosleep(&pause, nullptr);
    waited += kLockPollMs;
  }
}

std::string inFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') {
    path += '\\';
  }
  return path + std::string(name);
}

std::mt19937 seededRandom() {
  std::random_device device;
  std::seed_seq seed{device(), device(), static_cast<unsigned>(::getpid()),
                     static_cast<unsigned>(realSeconds())};
  return std::mt19937(seed);
}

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

// A rename that replaces nothing that came in the way since it was looked for. Without
// renameat2 (the browser's file system, where no other process writes) the look must do.
int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
#ifdef RENAME_NOREPLACE
  const int done = ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
  if (done == 0 || errno != EINVAL) return done;  // EINVAL: a file system without the flag
#endif
  return ::renameat(fromFolder, from, toFolder, to);
}

// A folder of the walk, with its listing once it was needed.
struct Level {
  FolderRef ref;
  std::shared_ptr<const Listing> listing;
};

// Where a walk has got to, with every folder on the way, so that ".." goes back by descriptor.
struct Walk {
  Location at;
  std::vector<Level> levels;
  Level& here() { return levels.back(); }
  const Level& here() const { return levels.back(); }
};

// A path whose last part names an entry (or, when it does not exist, where it would go).
struct Resolved {
  Walk walk;
  FcbName name;
  std::optional<std::size_t> index;  // of the entry in the listing, if there is one

  const Listing& listing() const { return *walk.here().listing; }
  const Entry* entry() const { return index ? &listing().entries[*index] : nullptr; }
  bool overlaid() const { return listing().overlaid; }
};

// Makes a replaced file durable before it stands for the old one: contents first, then the
// folder entry. A folder that cannot be synced (some file systems) is left as it is.
void syncFolder(int folder, std::string_view subject) {
  const UniqueFd fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd && ::fsync(fd.get()) != 0 && errno == EIO) raiseErrno(EIO, subject);
}

}  // namespace

struct Dos::Impl {
  std::array<std::optional<DriveRoot>, kDriveCount> roots;
  std::array<Location, kDriveCount> current;
  char currentDrive = 'C';
  SaveOverlay save;
  std::string executableHostName;
  std::string executableDosName;
  HandleTable handles;
  std::vector<std::string> found;  // the active listing
  std::size_t foundNext = 0;
  ListingCache listings;
  std::function<void()> afterRename;
  std::function<void()> afterLock;
  std::function<void()> beforeUnlock;
  std::mt19937 random = seededRandom();  // the names of createUnique

  explicit Impl(DosConfig config);

  // --- drives and paths -------------------------------------------------------------------

  DriveRoot& root(std::size_t index, std::string_view subject) {
    if (index >= kDriveCount || !roots[index]) raise(DosErrorCode::DiskNotReady, subject);
    return *roots[index];
  }

  ParsedPath parse(std::string_view path) {
    if (path.empty()) raise(DosErrorCode::BadFileName, "an empty path");
    std::string_view rest = path;
    int index = driveIndex(currentDrive);
    if (path.size() >= 2 && path[1] == ':') {
      index = driveIndex(path[0]);
      if (index < 0) raise(DosErrorCode::BadFileName, path);
      rest.remove_prefix(2);
    }
    if (index < 0) raise(DosErrorCode::DiskNotReady, path);
    root(static_cast<std::size_t>(index), path);
    return splitDosPath(static_cast<std::size_t>(index), rest);
  }

  static FcbName nameOf(std::string_view part, bool allowWildcards) {
    const std::optional<FcbName> name = FcbName::parse(part, allowWildcards);
    if (!name) raise(DosErrorCode::BadFileName, part);
    return *name;
  }

  // --- listings ---------------------------------------------------------------------------

  [[noreturn]] static void raiseListingError(const Location& at, int error) {
    if (at.host.empty()) {
      raise(error == EIO ? DosErrorCode::DiskMediaError : DosErrorCode::DiskNotReady,
            dosPathString(at));
    }
    raiseErrno(error, dosPathString(at), true);
  }

  // Links count when they lead to a file or folder inside their drive.
  static LinkResolver linksIn(const DriveRoot& drive, const FolderRef& folder) {
    return [&drive, &folder](const std::string& name) -> std::optional<LinkTarget> {
      int error = 0;
      const std::optional<Reached> target = drive.beneath(folder, name, O_PATH, error);
      const std::optional<struct stat> st = target ? statOf(target->fd.get()) : std::nullopt;
      if (!st || !(S_ISDIR(st->st_mode) || S_ISREG(st->st_mode))) return std::nullopt;
      return LinkTarget{S_ISDIR(st->st_mode), idOf(*st)};
    };
  }

  // The entries of a folder. The folder search lists every folder along a path for every entry
  // it looks at, so unchanged folders come from the cache.
  std::shared_ptr<const Listing> list(const Location& at, const FolderRef& ref) {
    const FolderStamp stamp = stampOf(ref.st);
    const bool overlaid = save.covers(stamp.id);
    const std::optional<FolderStamp> saveStamp = overlaid ? save.stamp() : std::nullopt;
    if (auto cached = listings.find(at.drive, stamp, saveStamp)) return cached;
    int error = 0;
    std::vector<Entry> entries =
        readFolder(ref.fd->get(), false, linksIn(*roots[at.drive], ref), error);
    if (error != 0) raiseListingError(at, error);
    if (overlaid) save.layOver(entries);
    const bool isGameFolder = save.isGameFolder(stamp.id);
    nameEntries(entries, isGameFolder ? std::string_view(executableHostName) : "",
                executableDosName);
    auto listing = std::make_shared<const Listing>(Listing{std::move(entries), overlaid});
    listings.remember(at.drive, stamp, saveStamp, listing);
    return listing;
  }

  const Listing& listingOf(Walk& w) {
    if (!w.here().listing) w.here().listing = list(w.at, w.here().ref);
    return *w.here().listing;
  }

  // An entry that is not what was listed: the folder changed behind the game's back.
  [[noreturn]] void raiseChanged(DosErrorCode code, std::string_view subject) {
    listings.forget();
    raise(code, subject);
  }

  // --- walking ----------------------------------------------------------------------------

  void descend(Walk& w, const Entry& e, std::string_view subject) {
    DriveRoot& drive = *roots[w.at.drive];
    const FolderRef& here = w.here().ref;
    int error = 0;
    std::optional<FolderRef> next;
    if (e.link) {
      std::optional<Reached> target = drive.beneath(here, e.hostName, O_PATH | O_DIRECTORY, error);
      const std::optional<struct stat> st = target ? statOf(target->fd.get()) : std::nullopt;
      if (st) {
        next = FolderRef{std::make_shared<const UniqueFd>(std::move(target->fd)), *st,
                         std::move(target->physical)};
      }
    } else {
      next = drive.child(here, e.hostName, error);
    }
    if (!next && (error == EXDEV || error == ELOOP)) {
      raiseChanged(DosErrorCode::PathNotFound, subject);
    }
    if (!next) raiseErrno(error, subject, true);
    if (e.link && idOf(next->st) != e.id) raiseChanged(DosErrorCode::PathNotFound, subject);
    // A folder already on the way (a link back to it) would repeat the tree inside itself.
    const FileId id = idOf(next->st);
    if (std::any_of(w.levels.begin(), w.levels.end(),
                    [&id](const Level& level) { return idOf(level.ref.st) == id; })) {
      raise(DosErrorCode::PathNotFound, subject);
    }
    w.levels.push_back(Level{std::move(*next), nullptr});
    w.at.host.push_back(e.hostName);
    w.at.dos.push_back(e.dosName);
  }

  void enter(Walk& w, std::string_view part) {
    if (part.empty() || part == ".") return;
    if (part == "..") {
      if (w.at.host.empty()) raise(DosErrorCode::PathNotFound, "..");
      w.at.host.pop_back();
      w.at.dos.pop_back();
      w.levels.pop_back();
      return;
    }
    const FcbName name = nameOf(part, false);
    listingOf(w);
    const std::shared_ptr<const Listing> listing = w.here().listing;
    const std::optional<std::size_t> index = listing->indexOf(name);
    if (!index || !listing->entries[*index].folder) raise(DosErrorCode::PathNotFound, part);
    descend(w, listing->entries[*index], part);
  }

  // The folder a path starts from: the drive's root or its current folder, walked again by its
  // host names. A drive whose host folder is gone is a drive without a medium.
  Walk start(const ParsedPath& path) {
    DriveRoot& drive = root(path.drive, "drive");
    Walk w{Location{path.drive, {}, {}},
           {Level{drive.root(std::string{driveLetter(path.drive), ':'}), nullptr}}};
    if (path.absolute) return w;
    const Location& folder = current[path.drive];
    for (const std::string& hostName : folder.host) {
      listingOf(w);
      const std::shared_ptr<const Listing> listing = w.here().listing;
      const Entry* e = listing->withHostName(hostName);
      if (e == nullptr || !e->folder) raise(DosErrorCode::PathNotFound, dosPathString(folder));
      descend(w, *e, dosPathString(folder));
    }
    w.at.dos = folder.dos;
    return w;
  }

  // Walks the first count parts of a path as folders.
  Walk walk(const ParsedPath& path, std::size_t count) {
    Walk w = start(path);
    for (std::size_t i = 0; i < count; ++i) enter(w, path.parts[i]);
    return w;
  }

  Resolved resolve(const ParsedPath& path, bool allowMissing) {
    Resolved r{walk(path, path.parts.size() - 1), nameOf(path.leaf(), false), std::nullopt};
    r.index = listingOf(r.walk).indexOf(r.name);
    if (!r.index && !allowMissing) raise(DosErrorCode::FileNotFound, path.leaf());
    return r;
  }

  Resolved resolveFile(std::string_view dosPath, bool allowMissing) {
    const ParsedPath path = parse(dosPath);
    if (path.leafIsFolder()) raise(DosErrorCode::BadFileName, dosPath);
    Resolved r = resolve(path, allowMissing);
    if (r.entry() != nullptr && r.entry()->folder) {
      raise(DosErrorCode::PathFileAccessError, dosPath);
    }
    return r;
  }

  // --- host files -------------------------------------------------------------------------

  // The host folder that holds an entry, or where a new name goes.
  SharedFd folderOf(const Resolved& r, bool inSaveFolder) const {
    return inSaveFolder ? save.folder() : r.walk.here().ref.fd;
  }

  // Opens the host file behind an existing entry with flags (no link out is followed) and
  // checks that it is the one the listing showed.
  UniqueFd openEntry(const Resolved& r, int flags, std::string_view subject) {
    const Entry& e = *r.entry();
    int error = 0;
    UniqueFd fd;
    if (e.link && !e.inSaveFolder) {
      std::optional<Reached> target =
          roots[r.walk.at.drive]->beneath(r.walk.here().ref, e.hostName, flags | kFileFlags, error);
      if (target) fd = std::move(target->fd);
    } else {
      const SharedFd folder = folderOf(r, e.inSaveFolder);
      fd = UniqueFd(::openat(folder->get(), e.hostName.c_str(), flags | kFileFlags));
      error = errno;
    }
    if (!fd && (error == ELOOP || error == EXDEV)) {
      raiseChanged(DosErrorCode::FileNotFound, subject);
    }
    if (!fd) raiseErrno(error, subject);
    const std::optional<struct stat> st = statOf(fd.get());
    if (!st) raiseErrno(errno, subject);
    if (idOf(*st) != e.id) raiseChanged(DosErrorCode::FileNotFound, subject);
    return fd;
  }

  bool isReadOnlyEntry(const Resolved& r, std::string_view subject) {
    const UniqueFd fd = openEntry(r, O_PATH, subject);
    const std::optional<struct stat> st = statOf(fd.get());
    return st && isReadOnly(*st);
  }

  UniqueFd openForWriting(const Resolved& r, int access, std::string_view subject) {
    UniqueFd fd = openEntry(r, access, subject);
    const std::optional<struct stat> st = statOf(fd.get());
    if (!st || isReadOnly(*st)) raise(DosErrorCode::PermissionDenied, subject);
    return fd;
  }

  // Writing a game file writes a copy in the save folder, which from then on stands for it.
  UniqueFd copyToSaveFolder(const Resolved& r, std::string_view subject) {
    const UniqueFd source = openEntry(r, O_RDONLY, subject);
    listings.forget();
    return save.copyIn(source.get(), r.entry()->hostName, subject);
  }

  // Where a create or the new name of a rename goes on the host, and whether it is a new host
  // entry, which nothing may stand in the way of.
  struct Target {
    SharedFd folder;
    std::string hostName;
    bool isNew;
  };

  Target targetFor(const Resolved& r) {
    const bool inSave = r.overlaid();
    SharedFd folder = folderOf(r, inSave);
    const Entry* e = r.entry();
    if (e == nullptr) return {std::move(folder), hostNameOf(r.name.toString()), true};
    return {std::move(folder), e->hostName, inSave && !e->inSaveFolder};
  }

  // A name that the game folder alone holds cannot be changed: the game folder stays as built.
  void requireChangeable(const Resolved& r, std::string_view subject) const {
    if (r.overlaid() && !r.entry()->inSaveFolder) raise(DosErrorCode::PermissionDenied, subject);
  }

  fs::path hostPathOf(const Resolved& r, std::string_view subject) {
    const Entry& e = *r.entry();
    const FolderRef& folder = r.walk.here().ref;
    if (e.inSaveFolder) return save.path() / e.hostName;
    const DriveRoot& drive = *roots[r.walk.at.drive];
    if (!e.link) return below(drive, folder.physical) / e.hostName;
    int error = 0;
    const std::optional<Reached> target = drive.beneath(folder, e.hostName, O_PATH, error);
    if (!target) raise(DosErrorCode::FileNotFound, subject);
    return below(drive, target->physical);
  }

  static fs::path below(const DriveRoot& drive, const std::string& physical) {
    return physical.empty() ? drive.path() : drive.path() / physical;
  }

  // A new host file of a name nothing has, made here and now: nothing the listing hides, such as
  // a link out, is written through. Empty when something has the name.
  UniqueFd createNew(const Target& target, std::string_view subject) {
    listings.forget();
    UniqueFd fd(::openat(target.folder->get(), target.hostName.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | kFileFlags, 0666));
    if (!fd && errno != EEXIST) raiseErrno(errno, subject);
    return fd;
  }

  // replace: an existing file of the new name goes (rename); otherwise the name must be free
  // (renameNew).
  void renameFile(std::string_view from, std::string_view to, bool replace) {
    const ParsedPath fromPath = parse(from);
    const ParsedPath toPath = parse(to);
    if (fromPath.drive != toPath.drive) raise(DosErrorCode::RenameAcrossDisks, to);
    if (fromPath.leafIsFolder() || toPath.leafIsFolder()) raise(DosErrorCode::BadFileName, to);
    const Resolved source = resolve(fromPath, false);
    requireChangeable(source, from);
    const Resolved dest = resolve(toPath, true);
    const Entry& moved = *source.entry();
    const Entry* replaced = dest.entry();
    if (replaced != nullptr && !replace) raise(DosErrorCode::FileAlreadyExists, to);
    if (replaced != nullptr && (replaced->folder || moved.folder)) {
      raise(DosErrorCode::PathFileAccessError, to);
    }
    if (replaced != nullptr && replaced->id == moved.id) return;  // the same file by another name
    const Target target = targetFor(dest);
    // Something the listing hides may have the new name. A link in the save folder, the game's
    // own, only takes the place of a file there and is replaced; anything else stays.
    bool overHiddenLink = false;
    struct stat st {};
    if (target.isNew &&
        ::fstatat(target.folder->get(), target.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!replace) raise(DosErrorCode::FileAlreadyExists, to);
      if (!S_ISLNK(st.st_mode) || !dest.overlaid()) {
        raise(DosErrorCode::PermissionDenied,
              std::string(to) + ": " + kindOf(st) + " of that name is in the way in " +
                  (dest.overlaid() ? "the save folder" : "its folder"));
      }
      overHiddenLink = true;
    }
    // The host would replace a read-only file all the same; DOS writes none.
    if (!target.isNew && isReadOnlyEntry(dest, to)) raise(DosErrorCode::PermissionDenied, to);
    const SharedFd sourceHolder = folderOf(source, moved.inSaveFolder);
    const int sourceFolder = sourceHolder->get();
    const int targetFolder = target.folder->get();
    if (!moved.link) {
      // The new contents must be on the disk before they stand for the old ones.
      const UniqueFd fd(::openat(sourceFolder, moved.hostName.c_str(), O_RDONLY | kFileFlags));
      if (fd && ::fsync(fd.get()) != 0) raiseErrno(errno, from);
    }
    listings.forget();
    const int done = target.isNew && !overHiddenLink
                         ? renameWithoutReplacing(sourceFolder, moved.hostName.c_str(),
                                                  targetFolder, target.hostName.c_str())
                         : ::renameat(sourceFolder, moved.hostName.c_str(), targetFolder,
                                      target.hostName.c_str());
    if (done != 0 && errno == EEXIST && !replace) raise(DosErrorCode::FileAlreadyExists, to);
    if (done != 0) raiseErrno(errno, to);
    syncFolder(targetFolder, to);
    if (sourceHolder != target.folder) syncFolder(sourceFolder, from);
    if (afterRename) afterRename();
  }
};

Dos::Impl::Impl(DosConfig config)
    : save(std::move(config.saveFolder), config.gameFolder),
      executableHostName(std::move(config.executableHostName)),
      listings(config.hostSeconds ? std::move(config.hostSeconds) : realSeconds),
      afterRename(std::move(config.afterRename)),
      afterLock(std::move(config.afterLock)),
      beforeUnlock(std::move(config.beforeUnlock)) {
  if (config.drives.empty() && !config.gameFolder.empty()) config.drives['C'] = config.gameFolder;
  for (const auto& [letter, folder] : config.drives) {
    const int index = driveIndex(letter);
    if (index < 0) {
      throw std::invalid_argument(std::string("drive letter '") + letter + "' is not A to Z");
    }
    roots[static_cast<std::size_t>(index)].emplace(upperAscii(letter), folder);
    current[static_cast<std::size_t>(index)] = Location{static_cast<std::size_t>(index), {}, {}};
  }
  if (!isShortName(config.executableDosName)) {
    throw std::invalid_argument("'" + config.executableDosName + "' is not a DOS 8.3 file name");
  }
  executableDosName = FcbName::parse(config.executableDosName, false)->toString();
  if (!roots['C' - 'A']) {
    const auto first =
        std::find_if(roots.begin(), roots.end(),
                     [](const std::optional<DriveRoot>& d) { return d.has_value(); });
    if (first != roots.end()) {
      currentDrive = driveLetter(static_cast<std::size_t>(first - roots.begin()));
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
  impl_->current[path.drive] = impl_->walk(path, path.parts.size()).at;
}

std::string Dos::currentFolder(char drive) const {
  const int index = driveIndex(drive == 0 ? impl_->currentDrive : drive);
  if (index < 0) raise(DosErrorCode::DiskNotReady, std::string(1, drive));
  impl_->root(static_cast<std::size_t>(index), "drive");
  return dosPathString(impl_->current[static_cast<std::size_t>(index)]);
}

std::optional<std::string> Dos::findFirst(std::string_view mask, std::uint8_t attributes) {
  impl_->found.clear();
  impl_->foundNext = 0;
  const ParsedPath path = impl_->parse(mask);
  Walk at = impl_->walk(path, path.parts.size() - 1);
  const Listing& listing = impl_->listingOf(at);
  if (path.leaf() == "." || path.leaf() == "..") return std::nullopt;  // never listed
  const FcbName pattern = Impl::nameOf(path.leaf(), true);
  for (const Entry& e : listing.entries) {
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
    Walk at = impl_->walk(path, path.parts.size());
    impl_->listingOf(at);
    return attr::Directory;
  }
  const Resolved r = impl_->resolve(path, false);
  const Entry& e = *r.entry();
  const auto hidden = static_cast<std::uint8_t>(e.hidden ? attr::Hidden : 0);
  if (e.folder) return attr::Directory | hidden;
  // A game file is written through a copy, so the game can always write it.
  const bool writable = (r.overlaid() && !e.inSaveFolder) || !impl_->isReadOnlyEntry(r, dosPath);
  return static_cast<std::uint8_t>(attr::Archive | hidden | (writable ? 0 : attr::ReadOnly));
}

int Dos::open(std::string_view dosPath, OpenMode mode) {
  impl_->handles.requireFreeHandle(dosPath);
  const Resolved r = impl_->resolveFile(dosPath, false);
  if (mode == OpenMode::Read) {
    return impl_->handles.store(impl_->openEntry(r, O_RDONLY, dosPath), mode, dosPath);
  }
  if (r.overlaid() && !r.entry()->inSaveFolder) {
    return impl_->handles.store(impl_->copyToSaveFolder(r, dosPath), mode, dosPath);
  }
  const int access = mode == OpenMode::Write ? O_WRONLY : O_RDWR;
  return impl_->handles.store(impl_->openForWriting(r, access, dosPath), mode, dosPath);
}

int Dos::create(std::string_view dosPath) {
  impl_->handles.requireFreeHandle(dosPath);
  const Resolved r = impl_->resolveFile(dosPath, true);
  const Impl::Target target = impl_->targetFor(r);
  impl_->listings.forget();
  if (target.isNew) {
    UniqueFd fd = impl_->createNew(target, dosPath);
    if (!fd) raiseErrno(EEXIST, dosPath);  // something the listing hides has the name
    return impl_->handles.store(std::move(fd), OpenMode::ReadWrite, dosPath);
  }
  UniqueFd fd = impl_->openForWriting(r, O_RDWR, dosPath);
  if (::ftruncate(fd.get(), 0) != 0) raiseErrno(errno, dosPath);
  return impl_->handles.store(std::move(fd), OpenMode::ReadWrite, dosPath);
}

int Dos::createUnique(std::string_view folder, std::string& path) {
  impl_->handles.requireFreeHandle(folder);
  constexpr int kNamesTried = 100;
  for (int tried = 0; tried < kNamesTried; ++tried) {
    std::array<char, 13> name{};
    std::snprintf(name.data(), name.size(), "%08X.TMP", static_cast<unsigned>(impl_->random()));
    const std::string candidate = inFolder(folder, name.data());
    const Resolved r = impl_->resolveFile(candidate, true);
    if (r.entry() != nullptr) continue;
    UniqueFd fd = impl_->createNew(impl_->targetFor(r), candidate);
    if (!fd) continue;
    path = candidate;
    return impl_->handles.store(std::move(fd), OpenMode::ReadWrite, candidate);
  }
  raise(DosErrorCode::PermissionDenied,
        "no free name for a new file in '" + std::string(folder) + "'");
}

std::size_t Dos::read(int handle, std::span<std::uint8_t> out) {
  return impl_->handles.read(handle, out);
}

std::size_t Dos::write(int handle, std::span<const std::uint8_t> data) {
  return impl_->handles.write(handle, data);
}

std::uint32_t Dos::seek(int handle, std::int32_t offset, SeekOrigin origin) {
  return impl_->handles.seek(handle, offset, origin);
}

void Dos::close(int handle) {
  impl_->handles.close(handle);
}

void Dos::rename(std::string_view from, std::string_view to) {
  impl_->renameFile(from, to, true);
}

void Dos::renameNew(std::string_view from, std::string_view to) {
  impl_->renameFile(from, to, false);
}

FolderLock Dos::lockFolderOf(std::string_view dosPath) {
  const ParsedPath path = impl_->parse(dosPath);
  if (path.leafIsFolder()) raise(DosErrorCode::BadFileName, dosPath);
  const Resolved r = impl_->resolve(path, true);
  const SharedFd folder = impl_->folderOf(r, r.overlaid());
  // flock takes a descriptor opened for reading; one that cannot be had is a folder unlocked.
  auto held =
      std::make_shared<UniqueFd>(::openat(folder->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (*held && !waitForLock(held->get())) {
    raise(DosErrorCode::PermissionDenied,
          std::string(dosPath) + ": its folder is held by another program");
  }
  if (impl_->afterLock) impl_->afterLock();  // raising, the descriptor goes and the lock with it
  impl_->listings.forget();                  // the front end may have changed the folder
  return FolderLock([held, release = impl_->beforeUnlock]() mutable {
    if (release) release();
    held.reset();  // the front end's lock first, then the host's
  });
}

void Dos::remove(std::string_view dosPath) {
  const Resolved r = impl_->resolveFile(dosPath, false);
  impl_->requireChangeable(r, dosPath);
  const Entry& e = *r.entry();
  impl_->listings.forget();
  if (::unlinkat(impl_->folderOf(r, e.inSaveFolder)->get(), e.hostName.c_str(), 0) != 0) {
    raiseErrno(errno, dosPath);
  }
}

std::optional<std::string> Dos::dosPathOf(const fs::path& hostFolder) const {
  std::error_code ec;
  const fs::path target = fs::canonical(hostFolder, ec);
  if (ec || !fs::is_directory(target, ec)) return std::nullopt;
  std::optional<std::size_t> best;
  const auto depth = [](const fs::path& p) { return std::distance(p.begin(), p.end()); };
  for (std::size_t i = 0; i < kDriveCount; ++i) {
    const auto& d = impl_->roots[i];
    if (!d || !isInside(target, d->path())) continue;
    if (!best || depth(d->path()) > depth(impl_->roots[*best]->path())) best = i;
  }
  if (!best) return std::nullopt;
  try {
    Walk w = impl_->start(splitDosPath(*best, "\\"));
    for (const fs::path& part : target.lexically_relative(impl_->roots[*best]->path())) {
      if (part == ".") continue;
      impl_->listingOf(w);
      const std::shared_ptr<const Listing> listing = w.here().listing;
      const Entry* e = listing->withHostName(part.string());
      if (e == nullptr || !e->folder || e->inSaveFolder) return std::nullopt;
      impl_->descend(w, *e, part.string());
    }
    return dosPathString(w.at);
  } catch (const DosError&) {
    return std::nullopt;
  }
}

fs::path Dos::hostPathOf(std::string_view dosPath) {
  const ParsedPath path = impl_->parse(dosPath);
  if (path.leafIsFolder()) {
    const Walk at = impl_->walk(path, path.parts.size());
    return Impl::below(*impl_->roots[path.drive], at.here().ref.physical);
  }
  return impl_->hostPathOf(impl_->resolve(path, false), dosPath);
}

FolderLock::~FolderLock() {
  if (!release_) return;
  try {
    release_();
  } catch (...) {
    // Letting go cannot fail in a way anyone could answer; the descriptor goes all the same.
  }
}

DosHandle::~DosHandle() {
  try {
    dos_.close(handle_);
  } catch (const DosError&) {
    // Closed already, by hand; nothing is left open.
  }
}

}  // namespace wtp1::platform

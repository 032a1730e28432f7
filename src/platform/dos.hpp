#pragma once
// The DOS file services on host folders: drive letters, current folders, directory search,
// files by handle. Every path is walked from its drive's root by DOS names and never leaves the
// drive's host folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace wtp1::platform {

// The run-time error numbers the game's error trap knows.
//
// Host errno      DOS error
// ENOENT          53 file not found (76 path not found when a folder on the way is missing)
// ENOTDIR         76 path not found
// EACCES, EPERM,  70 permission denied
//   EROFS, EEXIST    (EEXIST: a host entry DOS does not show is in the way of a create)
// ENAMETOOLONG,   64 bad file name
//   EINVAL
// EIO             72 disk-media error
// ENOSPC, EDQUOT  61 disk full
// EMFILE, ENFILE  67 too many files
// EISDIR          75 path/file access error (a folder opened, created or deleted as a file)
// EBADF           52 bad file number
// anything else   75 path/file access error
//
// Raised without a host error: 71 for a letter with no drive and for a drive whose folder
// vanished or cannot be read; 64 for a malformed name; 52 for a handle that is not open;
// 74 for a rename from one drive to another; 75 for reading a handle opened only for writing
// (and the other way round); 58 for renameNew to a name that is taken; 70 for a folder that
// another program holds locked past the wait.
enum class DosErrorCode : int {
  BadFileNumber = 52,
  FileNotFound = 53,
  FileAlreadyExists = 58,
  DiskFull = 61,
  BadFileName = 64,
  TooManyFiles = 67,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  RenameAcrossDisks = 74,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

class DosError : public std::runtime_error {
 public:
  DosError(int number, const std::string& what);
  DosError(DosErrorCode code, const std::string& what) : DosError(static_cast<int>(code), what) {}
  int number() const { return number_; }

 private:
  int number_;
};

// The DOS error for a failed host call; folderOnTheWay turns "not there" into path not found.
DosErrorCode dosErrorFromErrno(int hostErrno, bool folderOnTheWay = false);

struct DosConfig {
  std::map<char, std::filesystem::path> drives;  // 'C' -> host folder; empty: C: = gameFolder
  std::filesystem::path gameFolder;              // host folder of the executable
  std::filesystem::path saveFolder;              // where writes into the game folder go
  std::string executableHostName = "wtp1";
  std::string executableDosName = "WTP1.EXE";
  // The host's wall clock in seconds, against which folder times tell whether a folder listing
  // may be kept; empty: the real clock. Tests put it ahead to make fresh folders look settled.
  std::function<std::int64_t()> hostSeconds;
  // Called after a rename has put a file in place, as every save ends: a front end whose files
  // are not durable by themselves (the browser's) stores them there; may raise DosError.
  std::function<void()> afterRename;
  // Called once lockFolderOf holds a folder, and before the lock lets it go: a front end whose
  // save folder other programs share through a store of its own (the browser's tabs share
  // IndexedDB) takes their lock and brings the folder up to date from the store in the first,
  // and lets their lock go in the second. afterLock may raise DosError, which fails the lock.
  std::function<void()> afterLock;
  std::function<void()> beforeUnlock;
};

// A folder held for this program (Dos::lockFolderOf); let go when the object goes.
class FolderLock {
 public:
  explicit FolderLock(std::function<void()> release) : release_(std::move(release)) {}
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  std::function<void()> release_;
};

enum class OpenMode { Read, Write, ReadWrite };
enum class SeekOrigin { Start, Current, End };

namespace attr {
constexpr std::uint8_t ReadOnly = 1, Hidden = 2, System = 4, Volume = 8, Directory = 16,
                       Archive = 32;
}

// Rules a reader of the game's code may need:
// - Host names (UTF-8) show in code page 437 ("Äpfel" as ÄPFEL); host names that are no 8.3
//   names there, and the later of two host names with the same 8.3 name, show as aliases
//   (LONGNA~1.FLI); names starting with "." are hidden. Entries sort by host name. A new file
//   gets the lower-case UTF-8 form of its DOS name.
// - A file is read-only when its owner may not write it (for root too, as DOS would refuse).
// - A link whose target lies outside its drive (or whose way climbs above the drive's folder), a
//   dangling link, and anything that is neither a file nor a folder is not there: not listed, 53
//   as the last part of a path, 76 before it. So is an entry that changed since it was listed.
// - A rename syncs the renamed file before and its folder after.
// - The game folder is laid over by the save folder: reads look there first; create, write,
//   rename and delete act there. A file the game folder alone holds cannot be renamed or
//   deleted (70), and it shows no read-only bit, as writing it writes a copy.
// - A rename may replace an existing file, but not a read-only one (70); nor does an open for
//   writing or a create reach one. In the save folder it replaces a link of the new name too
//   (the link itself: what it leads to is never touched); anything else the listing hides in
//   the new name's place (a folder, a link elsewhere) is 70, naming what is in the way.
// - A name longer than 8.3 is cut as DOS cuts it ("LONGNAME1.FLI" looks for LONGNAME.FLI);
//   a second dot, a missing base or a character DOS refuses is a bad file name (64).
// - Up to 15 files are open at once (handles 5 to 19, as under DOS with its default table).
class Dos {
 public:
  // Throws std::invalid_argument when a drive letter is not A..Z or its folder is not a folder.
  explicit Dos(DosConfig config);
  ~Dos();
  Dos(Dos&&) noexcept;
  Dos& operator=(Dos&&) noexcept;

  char currentDrive() const;
  // Never fails; a letter with no drive makes the next access on the current drive raise 71.
  void selectDrive(char letter);
  // A path with a drive letter changes that drive's current folder, not the current drive.
  void changeFolder(std::string_view dosPath);
  // "C:\ANIM", a root as "C:\"; drive 0 is the current drive.
  std::string currentFolder(char drive = 0) const;

  // nullopt: no (further) entry. A new find-first ends the listing before it.
  std::optional<std::string> findFirst(std::string_view mask,
                                       std::uint8_t attributes = attr::Directory);
  std::optional<std::string> findNext();
  // The attribute byte of one entry (no wildcards); a drive root and "." give 16. Leaves the
  // active listing alone.
  std::uint8_t attributes(std::string_view dosPath);

  int open(std::string_view dosPath, OpenMode mode);
  int create(std::string_view dosPath);  // replaces an existing file; the handle reads and writes
  // DOS's create unique file: a new file in a folder ("" the current one; written into the save
  // folder over the game folder, as every write), named by eight hexadecimal digits with the
  // extension TMP, a name that nothing in the host folder had. The handle reads and writes; the
  // DOS path of the file is left in path.
  int createUnique(std::string_view folder, std::string& path);
  // Fewer bytes than asked for at the end of the file, 0 there.
  std::size_t read(int handle, std::span<std::uint8_t> out);
  std::size_t write(int handle, std::span<const std::uint8_t> data);
  std::uint32_t seek(int handle, std::int32_t offset, SeekOrigin origin);  // the new position
  void close(int handle);
  // Replaces an existing file of the new name; both names must lie on the same drive.
  void rename(std::string_view from, std::string_view to);
  // As rename, but only to a name that nothing has, listed or not, as BASIC's NAME: 58 when
  // it is taken.
  void renameNew(std::string_view from, std::string_view to);
  // Holds the host folder where a file of this name is written (the save folder over the game
  // folder) for this program while the lock lives: another program's lock of it waits, and
  // after 10 s of waiting raises 70. Then the front end's afterLock runs. A folder the host
  // cannot lock (a file system without locks) is held by nobody, and the lock is given anyway.
  FolderLock lockFolderOf(std::string_view dosPath);
  void remove(std::string_view dosPath);

  // The DOS form of a host folder on one of the drives (the drive with the deepest root wins).
  std::optional<std::string> dosPathOf(const std::filesystem::path& hostFolder) const;
  // The host file or folder a DOS path names; raises 53 or 76 when it is not there.
  std::filesystem::path hostPathOf(std::string_view dosPath);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Closes a DOS handle when it goes out of scope, so that no way out of a block leaves it open.
class DosHandle {
 public:
  DosHandle(Dos& dos, int handle) : dos_(dos), handle_(handle) {}
  ~DosHandle();
  DosHandle(const DosHandle&) = delete;
  DosHandle& operator=(const DosHandle&) = delete;

  int get() const { return handle_; }

 private:
  Dos& dos_;
  int handle_;
};

}  // namespace wtp1::platform

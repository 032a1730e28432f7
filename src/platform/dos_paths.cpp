/*
 * Splits DOS paths into parts, and walks the host folders behind them by descriptor, one name at a
 * time. DriveRoot::root gives the FolderRef where a walk starts; child goes down into one real
 * folder from there, while beneath also resolves links and "..". The walk remembers its place as a
 * list of link-free names below the root, because going up means opening those names again from
 * the root. The constructor sets the root's path, identity and descriptor, and root() renews the
 * last two when another folder has taken that path.
 */
#include "platform/dos_paths.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <stdexcept>

#include "platform/dos_error.hpp"

namespace wtp1::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows
// O_PATH gives a handle for lookups without needing read permission on the folder. O_PATH with
// O_NOFOLLOW alone would open a link itself, so it is O_DIRECTORY that makes a link fail here.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// Drops empty parts and "." but keeps ".." for beneath to resolve: "/a//./b/../c/" gives a, b, ..,
// c.
std::vector<std::string> hostParts(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find('/'), path.size());
    if (const std::string_view part = path.substr(0, end); !part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    // Without a further '/', end is the whole size, and end + 1 would remove more than there is.
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return parts;
}

std::string joined(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) path += (path.empty() ? "" : "/") + name;
  return path;
}

// readlinkat cuts a long text without saying so, so a full buffer counts as a failure.
std::optional<std::string> linkText(int folder, const std::string& name) {
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
  if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

// The real path of an open folder: the kernel's name for it in /proc, one call where
// std::filesystem::canonical asks about every folder on the way.
fs::path realPathOf(int fd, const fs::path& folder) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlink(self.c_str(), buffer.data(), buffer.size());
  if (n > 0 && static_cast<std::size_t>(n) < buffer.size() && buffer[0] == '/') {
    return fs::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
  }
  // With an error code passed in, canonical returns an empty path instead of throwing, and the
  // constructor treats that as a missing folder.
  std::error_code ec;
  return fs::canonical(folder, ec);
}

}  // namespace

// The parts are views into rest, so its text must outlive the result. One leading separator is
// taken off: "\A\B" is absolute with A and B, and "A\" gives A and an empty leaf. Each part is
// stored before the end is tested, so even an empty rest yields one part and leaf() has something
// to return.
ParsedPath splitDosPath(std::size_t drive, std::string_view rest) {
  ParsedPath parsed;
  parsed.drive = drive;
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

// Separators stand only between names: drive 2 gives "C:\" for its root and "C:\ANIM\SUB" two
// folders down.
std::string dosPathString(const Location& at) {
  std::string path = {static_cast<char>('A' + at.drive), ':', '\\'};
  for (std::size_t i = 0; i < at.dos.size(); ++i) path += (i ? "\\" : "") + at.dos[i];
  return path;
}

DriveRoot::DriveRoot(char letter, const fs::path& folder) {
  // Opened without O_NOFOLLOW, so the configured folder may itself be a link. The checks that
  // follow use this descriptor, so that identity and folder belong together.
  UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const std::optional<struct stat> st = fd ? statOf(fd.get()) : std::nullopt;
  if (st) canonical_ = realPathOf(fd.get(), folder);
  if (!st || canonical_.empty()) {
    throw std::invalid_argument(std::string("drive ") + letter + ": the folder '" +
                                folder.string() + "' does not exist or is not a folder");
  }
  std::error_code ec;
  configured_ = fs::absolute(folder, ec).lexically_normal();
  id_ = idOf(*st);
  fd_ = std::make_shared<const UniqueFd>(std::move(fd));
}

FolderRef DriveRoot::root(std::string_view subject) {
  const auto notReady = [&](int error) {
    raise(error == EIO ? DosErrorCode::DiskMediaError : DosErrorCode::DiskNotReady, subject);
  };
  struct stat st {};
  // Asks by path, because the held descriptor would go on answering for a folder that has been
  // removed or replaced.
  if (::stat(canonical_.c_str(), &st) != 0) notReady(errno);
  if (!S_ISDIR(st.st_mode)) notReady(ENOTDIR);
  if (id_ != idOf(st)) {  // the folder was put back or replaced
    UniqueFd fd(::open(canonical_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<struct stat> opened = fd ? statOf(fd.get()) : std::nullopt;
    if (!opened) notReady(errno);
    // The descriptor's own stat replaces the one by path, as the folder could change again between
    // the two calls.
    st = *opened;
    id_ = idOf(st);
    // A FolderRef handed out earlier shares the old descriptor, which stays open until the last
    // such holder is gone.
    fd_ = std::make_shared<const UniqueFd>(std::move(fd));
  }
  return FolderRef{fd_, st, {}};
}

std::optional<FolderRef> DriveRoot::child(const FolderRef& parent, const std::string& name,
                                          int& error) const {
  UniqueFd fd(::openat(parent.fd->get(), name.c_str(), kFolderFlags));
  const std::optional<struct stat> st = fd ? statOf(fd.get()) : std::nullopt;
  if (!st) {
    error = errno;
    return std::nullopt;
  }
  // physical is empty only at the root, so no path starts with '/': "ANIM" first, then "ANIM/SUB".
  return FolderRef{std::make_shared<const UniqueFd>(std::move(fd)), *st,
                   parent.physical.empty() ? name : parent.physical + "/" + name};
}

// The names below the root that an absolute host path takes, if it starts at the drive's folder.
std::optional<std::vector<std::string>> DriveRoot::insideParts(std::string_view absolute) const {
  const std::vector<std::string> target = hostParts(absolute);
  // Whole names are compared, so with the root "/g/wt" the path "/g/wt2/a" is outside, while
  // "/g/wt/a/b" gives a, b and the root itself gives an empty list. A ".." after the root's names
  // stays in the result for beneath to judge.
  for (const fs::path& root : {canonical_, configured_}) {
    const std::vector<std::string> rootParts = hostParts(root.native());
    if (rootParts.size() > target.size() ||
        !std::equal(rootParts.begin(), rootParts.end(), target.begin())) {
      continue;
    }
    return std::vector<std::string>(target.begin() + static_cast<std::ptrdiff_t>(rootParts.size()),
                                    target.end());
  }
  return std::nullopt;
}

std::optional<UniqueFd> DriveRoot::openPhysical(const std::vector<std::string>& names,
                                                int& error) const {
  // Opening "." gives a descriptor of its own, so closing it later leaves the shared root
  // descriptor alone.
  UniqueFd at(::openat(fd_->get(), ".", kFolderFlags));
  for (const std::string& name : names) {
    if (!at) break;
    at = UniqueFd(::openat(at.get(), name.c_str(), kFolderFlags));
  }
  if (!at) {
    error = errno;
    return std::nullopt;
  }
  return at;
}

std::optional<Reached> DriveRoot::beneath(const FolderRef& from, std::string_view path,
                                          int openFlags, int& error) const {
  if (!fd_) {
    error = ENOENT;
    return std::nullopt;
  }
  // at holds the names of the folder that `folder` is open on, and the two must move together.
  // From "ANIM", the path "../SND/a.wav" empties at, then adds SND, and the result is "SND/a.wav".
  std::vector<std::string> at = hostParts(from.physical);
  std::deque<std::string> pending;
  for (std::string& part : hostParts(path)) pending.push_back(std::move(part));
  // The folder reached so far: `from` itself until the walk leaves it.
  std::optional<UniqueFd> owned;
  int folder = from.fd->get();
  // Takes over the next folder and closes the one before. After a failed openPhysical, folder
  // becomes -1 and error already holds the reason, so the checks for a negative folder just
  // return.
  const auto moveTo = [&](std::optional<UniqueFd> next) {
    owned = std::move(next);
    folder = owned ? owned->get() : -1;
  };
  int links = 0;
  const auto fail = [&error](int why) {
    error = why;
    return std::nullopt;
  };
  while (!pending.empty()) {
    if (folder < 0) return std::nullopt;
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == "..") {
      if (at.empty()) return fail(EXDEV);
      at.pop_back();
      // Opens the parent from the root by its names, not through the host's "..", which would lead
      // elsewhere if the folder had been moved meanwhile.
      moveTo(openPhysical(at, error));
      continue;
    }
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
    if (S_ISLNK(st.st_mode)) {
      // Counts over the whole walk, so links that point at each other end in ELOOP.
      if (++links > kMaxLinks) return fail(ELOOP);
      const std::optional<std::string> text = linkText(folder, name);
      if (!text || text->empty()) return fail(ENOENT);
      std::vector<std::string> parts = hostParts(*text);
      if (text->front() == '/') {
        std::optional<std::vector<std::string>> inside = insideParts(*text);
        if (!inside) return fail(EXDEV);
        parts = std::move(*inside);
        at.clear();
        moveTo(openPhysical(at, error));
      }
      // The link's parts go before what is still pending: in "x/c" with x leading to "a/b", a, b,
      // c remain. The link's own name never enters at, so a relative text goes on from the folder
      // that holds the link.
      pending.insert(pending.begin(), parts.begin(), parts.end());
      continue;
    }
    // Only the last name is opened with the caller's flags; every name before it must be a folder.
    const int flags = pending.empty() ? openFlags | O_NOFOLLOW | O_CLOEXEC : kFolderFlags;
    UniqueFd next(::openat(folder, name.c_str(), flags));
    if (!next && errno == ELOOP && ++links <= kMaxLinks) {  // a link came meanwhile: look again
      pending.push_front(name);
      continue;
    }
    if (!next) return fail(errno);
    at.push_back(name);
    if (pending.empty()) return Reached{std::move(next), joined(at)};
    moveTo(std::move(next));
  }
  // A failed move with nothing left pending ends the loop before the check at its top can see it.
  if (folder < 0) return std::nullopt;
  // The path ended in a folder ("." or ".."): open that folder as asked.
  UniqueFd last(::openat(folder, ".", (openFlags & ~O_NOFOLLOW) | O_CLOEXEC));
  if (!last) return fail(errno);
  return Reached{std::move(last), joined(at)};
}

}  // namespace wtp1::platform

/*
 * Turns failures into DosError exceptions that carry a DOS error number and a readable message. A
 * failed host call comes in through raiseErrno, which maps its errno to a DOS code and passes that
 * to raise; a failure without an errno can go to raise directly. No state is kept between calls.
 */
#include "platform/dos_error.hpp"

#include <cerrno>
#include <string>

namespace wtp1::platform {

namespace {

std::string describe(DosErrorCode code) {
  switch (code) {
    case DosErrorCode::BadFileNumber:
      return "bad file number";
    case DosErrorCode::FileNotFound:
      return "file not found";
    case DosErrorCode::FileAlreadyExists:
      return "file already exists";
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
  // Reached only by a number cast to DosErrorCode that matches no enumerator; without a default
  // case, compilers can warn when a new code lacks its text.
  return "error";
}

}  // namespace

DosError::DosError(int number, const std::string& what)
    : std::runtime_error(what), number_(number) {}

// The flag matters for ENOENT alone: ENOTDIR gives 76 either way.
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

// FileNotFound with subject A.FLI reads "file not found (DOS error 53): A.FLI". The subject is
// copied, so its buffer need not outlive the throw.
void raise(DosErrorCode code, std::string_view subject) {
  throw DosError(code, describe(code) + " (DOS error " + std::to_string(static_cast<int>(code)) +
                           "): " + std::string(subject));
}

// Keeps its noreturn promise because raise always throws; even errno 0 raises, as 75.
void raiseErrno(int hostErrno, std::string_view subject, bool folderOnTheWay) {
  raise(dosErrorFromErrno(hostErrno, folderOnTheWay), subject);
}

}  // namespace wtp1::platform

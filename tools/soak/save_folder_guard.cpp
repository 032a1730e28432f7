/*
 * Lets inotify notices decide which hiscore files to read again, and judges each by its layout and
 * by the times from its last check. Lines that pass become the baseline for the next check. The
 * constructor starts the watch; after that, faults surface as exceptions from checkChanges or
 * checkAll.
 */
#include "soak/save_folder_guard.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "soak/file_bytes.hpp"

namespace wtp1::soak {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kChanges =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MODIFY | IN_CREATE;

// A new result may push the slowest out of its block, so every taken place keeps its time or
// gets a better one.
std::optional<std::string> worseThanBefore(const std::vector<HiscoreLine>& before,
                                           const std::vector<HiscoreLine>& now) {
  // A place with 0 seconds counts as free: 0 to 130 passes, 120 to 95 passes, but 120 to 130 or to
  // 0 is a fault.
  for (std::size_t i = 0; i < before.size() && i < now.size(); ++i) {
    if (before[i].seconds == 0) continue;
    if (now[i].seconds == 0 || now[i].seconds > before[i].seconds) {
      return "line " + std::to_string(i + 1) + " went from " + std::to_string(before[i].seconds) +
             " to " + std::to_string(now[i].seconds) + " seconds";
    }
  }
  return std::nullopt;
}

}  // namespace

SaveFolderGuard::SaveFolderGuard(fs::path folder) : folder_(std::move(folder)) {
  files_.emplace("hitliste.dat", Watched{kMainFile, {}, false, true});
  files_.emplace("hitlb48.dat", Watched{kExtraFile, {}, false, true});
  notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_ < 0 || ::inotify_add_watch(notify_, folder_.c_str(), kChanges) < 0) {
    throw std::runtime_error("cannot watch " + folder_.string() + ": " + std::strerror(errno));
  }
}

SaveFolderGuard::~SaveFolderGuard() {
  if (notify_ >= 0) ::close(notify_);
}

void SaveFolderGuard::checkChanges() {
  alignas(inotify_event) std::array<char, 4096> buffer{};
  while (true) {
    const ssize_t n = ::read(notify_, buffer.data(), buffer.size());
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      // Records vary in length, so the step includes the name field; it comes before the continues
      // below, which would otherwise loop on the same record.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Notices were lost and this one names no file, so both are checked.
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        checkAll();
        continue;
      }
      const std::string name = event->len > 0 ? event->name : "";
      if (files_.count(name) == 0) continue;
      if ((event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) != 0 && name == "hitliste.dat") ++saves_;
      files_.at(name).judged = true;
      check(name);
    }
  }
}

void SaveFolderGuard::startAfresh() {
  alignas(inotify_event) std::array<char, 4096> buffer{};
  while (::read(notify_, buffer.data(), buffer.size()) > 0) {
  }
  // Without the drain above, notices of the soak's own damage would switch judging back on. The
  // emptied lines leave the next check nothing to compare with.
  for (auto& entry : files_) entry.second = Watched{entry.second.layout, {}, false, false};
}

void SaveFolderGuard::checkAll() {
  for (const auto& entry : files_) check(entry.first);
}

void SaveFolderGuard::check(const std::string& name) {
  Watched& watched = files_.at(name);
  if (!watched.judged) return;
  const fs::path path = folder_ / name;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    // A file not yet seen since the start or the last startAfresh may be missing; once seen, it
    // must stay.
    if (watched.present) throw SoakFault{name + " was removed"};
    return;
  }
  const HiscoreVerdict verdict = checkHiscoreFile(readFileBytes(path), watched.layout);
  if (verdict.problem) throw SoakFault{name + " is damaged: " + *verdict.problem};
  if (auto problem = worseThanBefore(watched.lines, verdict.lines)) {
    throw SoakFault{name + ": " + *problem};
  }
  // Reached only when nothing above threw, so a faulty file never becomes the baseline.
  watched.lines = verdict.lines;
  watched.present = true;
}

}  // namespace wtp1::soak

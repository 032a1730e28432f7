// wtp1-soak: the real game for hours of virtual time with a random player; see README.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "host/options.hpp"
#include "soak/animation_tree.hpp"
#include "soak/command_line.hpp"
#include "soak/save_folder_guard.hpp"
#include "soak/soak.hpp"
#include "soak/system_figures.hpp"

namespace {

namespace fs = std::filesystem;
using wtp1::soak::CommandLine;
using wtp1::soak::SoakFault;
using wtp1::soak::SoakProgress;
using wtp1::soak::SoakReport;
using wtp1::soak::SoakSettings;

constexpr int kFault = 1;
constexpr int kBadCommandLine = 2;
// Real time, not virtual: the Watchdog compares the step count once per such interval.
constexpr auto kStallLimit = std::chrono::seconds(60);

// A signal handler can only reach static storage: the start of its message is kept ready here,
// and the progress it reads lives there too.
char crashContext[256] = "wtp1-soak: FAULT: crashed";
const SoakProgress* crashProgress = nullptr;

// write goes straight to the descriptor and may be called in a signal handler, unlike stdio. Its
// result is taken only to be dropped, as there is nothing left to do when it fails.
void writeText(const char* text) {
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Without the C library's formatting, which a crashed process must not call.
void writeNumber(long long value) {
  // Takes values from 0 up. The digits come out lowest first, 407 as 7, 0, 4, and are turned round
  // below; the do loop makes 0 print one digit, and 23 digits leave room for the terminator.
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 23);
  char text[24];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  text[n] = '\0';
  writeText(text);
}

void onCrash(int signal) {
  writeText(crashContext);
  if (crashProgress != nullptr) {
    writeText("\n  program start ");
    writeNumber(crashProgress->run.load());
    writeText(", ");
    writeNumber(crashProgress->soakTime.load() / wtp1::platform::kPitHz);
    writeText(" virtual seconds into the soak, on the ");
    writeText(wtp1::soak::screenName(crashProgress->screen.load()).data());
    writeText(" screen\n");
  }
  // With the default action restored, raising the signal again ends the process as the crash would
  // have, so its exit status still names the signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The progress the crash message reads, for as long as it lives.
struct CrashProgress {
  explicit CrashProgress(const SoakProgress& progress) { crashProgress = &progress; }
  ~CrashProgress() { crashProgress = nullptr; }
  CrashProgress(const CrashProgress&) = delete;
  CrashProgress& operator=(const CrashProgress&) = delete;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerReports = true;  // its own report of a crash says more
#else
constexpr bool kSanitizerReports = false;
#endif

void armCrashMessage() {
  if (kSanitizerReports) return;
  // SIGABRT also covers failed asserts and exceptions nobody catches, since both end in abort.
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, onCrash);
}

// Ends the process when virtual time stops: the game then spins without ever waiting.
class Watchdog {
 public:
  // `progress` is held by reference and must outlive the Watchdog.
  Watchdog(const SoakProgress& progress, std::uint64_t seed)
      : thread_([this, &progress, seed] { watch(progress, seed); }) {}
  ~Watchdog() {
    {
      // Set under the lock, so the change cannot fall between the thread's test of done_ and its
      // sleep, where the notify would be lost and join would wait up to a whole interval.
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void watch(const SoakProgress& progress, std::uint64_t seed) {
    std::unique_lock lock(mutex_);
    std::uint64_t seen = progress.steps.load();
    // wait_for returns false only when the interval ran out with done_ still false, so a spurious
    // wake-up does not count. If steps stop 10 seconds after a look that saw them move, the next
    // look still finds a change and the one after it does not: the process ends 110 seconds after
    // the stop.
    while (!wake_.wait_for(lock, kStallLimit, [this] { return done_; })) {
      const std::uint64_t now = progress.steps.load();
      if (now == seen) {
        std::fprintf(stderr,
                     "wtp1-soak: FAULT: no virtual time passed for a minute: the game spins "
                     "without waiting\n  seed %llu, %s\n",
                     static_cast<unsigned long long>(seed), wtp1::soak::describe(progress).c_str());
        // The spinning game cannot be asked to return, so nothing is unwound: no destructor runs
        // and the temporary folder stays.
        std::_Exit(kFault);
      }
      seen = now;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  // Declared last, so the mutex, the condition variable and done_ exist before the thread starts.
  std::thread thread_;
};

// The soak's own folder: the save folder unless one is given, and drive E:, a tree of
// animations made for the soak.
fs::path makeTemporaryFolder() {
  // mkdtemp writes the chosen letters over the six X, so it needs a string that can be changed.
  std::string name = (fs::temp_directory_path() / "wtp1-soak-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return name;
}

void printReport(const SoakReport& r, double wallSeconds) {
  std::printf("wtp1-soak: %.2f virtual hours in %.1f s\n", r.virtualHours, wallSeconds);
  std::printf("  program starts     %d\n", r.programStarts);
  for (const auto& [how, count] : r.exits) std::printf("    %-30s %d\n", how.c_str(), count);
  std::printf("  games started      %lld (variant B %lld)\n",
              static_cast<long long>(r.games.started),
              static_cast<long long>(r.games.startedVariantB));
  std::printf("  games solved       %lld (variant B %lld; time over %lld)\n",
              static_cast<long long>(r.games.solved),
              static_cast<long long>(r.games.solvedVariantB),
              static_cast<long long>(r.games.timeOver));
  std::printf("  evaluations        %lld\n", static_cast<long long>(r.games.evaluations));
  const auto way = [](const wtp1::soak::PutDownWay& w) {
    return std::to_string(w.letGo) + " of " + std::to_string(w.tried) + " tries";
  };
  std::printf("  put-downs          %lld carried tiles let go (Backspace %s, right button %s)\n",
              static_cast<long long>(r.games.putDowns), way(r.putDowns.backspace).c_str(),
              way(r.putDowns.rightButton).c_str());
  std::printf("  hiscore saves      %d (save folder damaged %d times)\n", r.hiscoreSaves,
              r.damages);
  std::printf("  screens visited   ");
  for (std::size_t i = 0; i < wtp1::soak::kScreenCount; ++i) {
    std::printf(" %s %lld%s",
                std::string(wtp1::soak::screenName(static_cast<wtp1::soak::Screen>(i))).c_str(),
                static_cast<long long>(r.visits[i]), i + 1 < r.visits.size() ? "," : "\n");
  }
  std::printf("  CPU seconds        %.1f\n", wtp1::soak::cpuSeconds());
  std::printf("  peak RSS           %.1f MB (%.1f MB after the first program start, %.1f MB now)\n",
              static_cast<double>(wtp1::soak::peakResidentKb()) / 1024.0,
              static_cast<double>(r.rssAfterFirstRunKb) / 1024.0,
              static_cast<double>(wtp1::soak::residentKb()) / 1024.0);
}

int soak(CommandLine& line) {
  const fs::path work = makeTemporaryFolder();
  // The default lies inside the temporary folder and goes with it at the end; a given one is used
  // where it is.
  line.settings.saveFolder = line.saveFolder.value_or(work / "save");
  fs::create_directories(line.settings.saveFolder);
  wtp1::soak::buildAnimationTree(work / "drive-e", line.settings.gameFolder / "ANIM",
                                 line.settings.seed);
  line.settings.drives.push_back({'E', work / "drive-e"});
  if (line.log) line.settings.log = &std::cout;
  // Filled before armCrashMessage, since the handler only prints what is ready; a long path is cut
  // to fit the 256 bytes.
  std::snprintf(
      crashContext, sizeof crashContext, "wtp1-soak: FAULT: crashed (seed %llu; save folder %s)\n",
      static_cast<unsigned long long>(line.settings.seed), line.settings.saveFolder.c_str());
  armCrashMessage();
  SoakProgress progress;
  const auto started = std::chrono::steady_clock::now();
  try {
    // Lives inside the try block, so on a fault its thread is joined before the handler below
    // runs. `progress` stands outside because that handler still describes it.
    const Watchdog watchdog(progress, line.settings.seed);
    const SoakReport report = wtp1::soak::runSoak(line.settings, progress);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    printReport(report, wall.count());
  } catch (const SoakFault& fault) {
    std::fprintf(stderr, "wtp1-soak: FAULT: %s\n  seed %llu, %s\n  kept: %s\n",
                 fault.message.c_str(), static_cast<unsigned long long>(line.settings.seed),
                 wtp1::soak::describe(progress).c_str(), work.c_str());
    return kFault;
  }
  // Reached only after a soak without fault; the catch above returns with the folder kept, and any
  // other exception leaves it too.
  if (line.keep) {
    std::printf("  kept               %s\n", work.c_str());
  } else {
    fs::remove_all(work);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto parsed = wtp1::soak::parseCommandLine(args, WTP1_GAME_DIR);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "wtp1-soak: %s\n", problem->c_str());
    return kBadCommandLine;
  }
  // Not const: soak fills in the folders, the extra drive and the log.
  CommandLine& line = std::get<CommandLine>(parsed);
  if (line.help) {
    std::cout << wtp1::soak::kSoakUsage;
    return 0;
  }
  // Whatever soak throws apart from SoakFault, such as the error for a game folder without
  // animations, ends here with the fault's exit code but without the seed.
  try {
    return soak(line);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wtp1-soak: %s\n", e.what());
    return kFault;
  }
}

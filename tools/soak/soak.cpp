/*
 * Starts the game over and over on a virtual clock until the summed run times reach the length
 * asked for. Some starts are given a damaged save folder, and after each one the save guard, the
 * damage check and the count of open host files judge what was left behind. Elapsed time, pending
 * damage and totals carry over between starts, while the clock, the PC, the host and the game are
 * built anew. A fault leaves as an exception, so a report comes back only from a soak that ran
 * through.
 */
#include "soak/soak.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "desktop/run.hpp"
#include "hiscore/hiscore_save.hpp"
#include "main/main_program.hpp"
#include "soak/random_player.hpp"
#include "soak/save_folder_damage.hpp"
#include "soak/save_folder_guard.hpp"
#include "soak/soak_host.hpp"
#include "soak/system_figures.hpp"

namespace wtp1::soak {

namespace {

namespace fs = std::filesystem;
using platform::kPitHz;
using platform::PitTime;

constexpr int kSecondsPerDay = 86'400;
// The first start at half past ten in the evening, so that a long soak passes midnight.
constexpr int kFirstStartOfDay = 22 * 3600 + 30 * 60;
constexpr double kMeanStayMinutes = 8;

struct RunResult {
  int exitCode = 0;
  PitTime length = 0;
  std::vector<std::string> textScreen;
  std::string exit;
};

class Soak {
 public:
  Soak(const SoakSettings& settings, SoakProgress& progress)
      : settings_(settings),
        progress_(progress),
        player_(settings.seed, settings.saveFolder, settings.variant),
        guard_(settings.saveFolder),
        end_(static_cast<PitTime>(settings.hours * 3600.0 * static_cast<double>(kPitHz))) {}

  SoakReport run() {
    // Counted once, after the members are built, so files they already hold open are not blamed on
    // a program.
    const int hostFiles = openFileCount();
    guard_.checkAll();
    while (elapsed_ < end_) {
      progress_.run = report_.programStarts + 1;
      const RunResult result = runOnce();
      ++report_.programStarts;
      elapsed_ += result.length;
      progress_.soakTime = elapsed_;
      ++report_.exits[result.exit];
      if (result.exitCode != 0) throw SoakFault{endMessage(result)};
      guard_.checkAll();
      if (openFileCount() > hostFiles) {
        throw SoakFault{"the finished program left " + std::to_string(openFileCount() - hostFiles) +
                        " host files open"};
      }
      if (report_.programStarts == 1) report_.rssAfterFirstRunKb = residentKb();
    }
    report_.virtualHours = static_cast<double>(elapsed_) / static_cast<double>(kPitHz) / 3600.0;
    report_.hiscoreSaves = guard_.saves();
    report_.putDowns = player_.putDowns();
    return report_;
  }

 private:
  // Draws from the player's own generator, so a draw added or dropped here shifts what the player
  // does afterwards.
  bool chance(double p) { return std::bernoulli_distribution(p)(player_.random()); }

  host::Options options() {
    host::Options options;
    options.saveDir = settings_.saveFolder;
    options.seed = static_cast<std::uint32_t>(player_.random()());
    options.headless = true;
    options.drives = settings_.drives;
    // Now and then a PC without the card, where the speaker plays every sound, and a start in
    // another folder, from where the game looks for its own.
    options.noSoundBlaster = chance(0.15);
    if (!settings_.drives.empty() && chance(0.1))
      options.start = std::string(1, settings_.drives.back().letter) + ":\\";
    return options;
  }

  // The save dialog is told by its sound, which only the card keeps apart from the others.
  Damage chooseDamage(const host::Options& options) {
    if (report_.programStarts == 0 || !chance(0.1)) return Damage::none;
    const std::vector<Damage> kinds = {Damage::cutMain, Damage::noiseMain, Damage::noiseExtra,
                                       Damage::blockedSave};
    const Damage kind = kinds[std::uniform_int_distribution<std::size_t>(0, 3)(player_.random())];
    return kind == Damage::blockedSave && options.noSoundBlaster ? Damage::none : kind;
  }

  PitTime stay() {
    std::exponential_distribution<double> minutes(1.0 / kMeanStayMinutes);
    // Unclamped, about 6 in 100 stays would be shorter than half a minute and fewer than 1 in 100
    // longer than 40 minutes.
    const double m = std::clamp(minutes(player_.random()), 0.5, 40.0);
    return static_cast<PitTime>(m * 60.0 * static_cast<double>(kPitHz));
  }

  RunResult runOnce() {
    const host::Options opts = options();
    // A cut or noisy file that no save has replaced yet stays as it is, and no second damage is
    // laid over it, since there is only one record to check against.
    if (damage_.kind == Damage::none) {
      damage_ = damageSaveFolder(settings_.saveFolder, chooseDamage(opts), player_.random());
      if (damage_.kind != Damage::none) {
        // Has to follow the damage, so that the notices it caused are dropped with the rest.
        guard_.startAfresh();
        ++report_.damages;
        if (settings_.log != nullptr) {
          *settings_.log << "before the next start: " << describe(damage_) << '\n';
        }
      }
    }
    const int savesBefore = guard_.saves();
    const fs::path executable = settings_.gameFolder / "wtp1";
    // Two hours into the soak this is 81000 + 7200 = 88200 seconds, which wraps to 1800, half past
    // midnight.
    const auto startOfDay =
        static_cast<std::int32_t>((kFirstStartOfDay + elapsed_ / kPitHz) % kSecondsPerDay);
    platform::VirtualClock clock(startOfDay);
    platform::VirtualAudioOutput audio;
    platform::Pc pc(clock, host::pcConfigFor(opts, executable), audio);
    host::enterStartFolder(pc.dos, opts, settings_.gameFolder);
    player_.newRun(stay());
    if (settings_.log != nullptr) {
      *settings_.log << "run " << report_.programStarts + 1 << " at " << clockText(elapsed_) << ", "
                     << residentKb() / 1024 << " MB resident\n";
    }
    // Gets the time that is left, so that the last program can be closed when the soak is over.
    SoakHost host(pc, audio, player_, guard_, end_ - elapsed_, progress_, settings_.log);
    pc.machine.setHost(&host);
    RunResult result;
    {
      // The inner block destroys the game while the host is still attached, and before the folder
      // is checked.
      const auto game = std::make_unique<game::Game>(pc, hiscore::SaveHiscores);
      host.watchGame(*game);
      result.exitCode =
          host::runProgram([&game](platform::Pc&) { return game::RunGame(*game); }, pc);
    }
    // The host is declared after the PC and so destroyed before it; the PC must not keep a pointer
    // to it.
    pc.machine.setHost(nullptr);
    result.length = clock.now();
    result.textScreen = host.textScreen();
    // Reads the notices still waiting, so that a save made at the very end is counted before the
    // comparison below.
    guard_.checkChanges();
    // A damage stays until a program start has saved over it.
    const bool saved = guard_.saves() > savesBefore;
    // The check stands first in the condition because it must run with or without a log.
    if (checkAfterDamage(settings_.saveFolder, damage_, saved) && settings_.log != nullptr) {
      *settings_.log << "the save kept the damaged file as its backup\n";
    }
    // A read-only mark is over after one start even without a save, because the check has already
    // lifted it.
    if (saved || damage_.kind == Damage::blockedSave) damage_ = DamageDone{};
    result.exit = host.closedForTheEnd() ? "closed at the end of the soak" : player_.exitTaken();
    add(host.watch());
    return result;
  }

  // Each program start has a watch of its own, so its counts are summed here; a new field in
  // GameCounts needs its own line.
  void add(const ScreenWatch& watch) {
    for (std::size_t i = 0; i < kScreenCount; ++i) report_.visits[i] += watch.visits()[i];
    const GameCounts& g = watch.games();
    report_.games.started += g.started;
    report_.games.startedVariantB += g.startedVariantB;
    report_.games.solved += g.solved;
    report_.games.solvedVariantB += g.solvedVariantB;
    report_.games.timeOver += g.timeOver;
    report_.games.evaluations += g.evaluations;
    report_.games.putDowns += g.putDowns;
  }

  // Relies on run() having counted the start already, so the first program is reported as 1.
  std::string endMessage(const RunResult& result) const {
    std::string message = "program start " + std::to_string(report_.programStarts) +
                          " ended with exit code " + std::to_string(result.exitCode) + " after " +
                          clockText(result.length);
    if (!result.textScreen.empty()) {
      message += "; the screen said:";
      for (const std::string& line : result.textScreen) message += "\n    " + line;
    }
    return message;
  }

  const SoakSettings& settings_;
  SoakProgress& progress_;
  RandomPlayer player_;
  SaveFolderGuard guard_;
  PitTime end_;
  PitTime elapsed_ = 0;
  SoakReport report_;
  DamageDone damage_;
};

}  // namespace

// Each value is loaded on its own, so during a soak they can belong to slightly different moments.
std::string describe(const SoakProgress& progress) {
  return "program start " + std::to_string(progress.run.load()) + ", " +
         clockText(progress.runTime.load()) + " into it (" + clockText(progress.soakTime.load()) +
         " into the soak), on the " + std::string(screenName(progress.screen.load())) + " screen";
}

SoakReport runSoak(const SoakSettings& settings, SoakProgress& progress) {
  return Soak(settings, progress).run();
}

}  // namespace wtp1::soak

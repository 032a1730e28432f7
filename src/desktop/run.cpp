/*
 * Reads the command line, builds a PC configuration and runs the given program on it, either
 * headless or in a window. Both ways build audio, clock, PC and host in that order, and attach the
 * host to the machine just for the run. Set-up errors travel as exceptions up to runHost, which
 * turns them into a message and an exit code.
 */
#include "desktop/run.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "desktop/capture.hpp"
#include "desktop/sdl_audio.hpp"
#include "desktop/window_host.hpp"
#include "desktop/window_settings.hpp"
#include "host/headless_host.hpp"
#include "host/options.hpp"
#include "host/script.hpp"
#include "platform/program_end.hpp"

namespace wtp1::host {

namespace {

namespace fs = std::filesystem;

// Also the exit code when a CaptureError or AudioFileError reaches runHost later, during the run;
// other exceptions give 1.
constexpr int kBadSetUp = 2;

int fail(const std::string& message) {
  std::fprintf(stderr, "wtp1: %s\n", message.c_str());
  return kBadSetUp;
}

fs::path executablePath(const char* argv0) {
  std::error_code ec;
  // The link names the running binary even if the shell found it through PATH, when argv0 may be a
  // bare name. The fallback resolves argv0 against the current folder.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self;
}

// Run before the PC is built, so a script that cannot save its pictures stops at once, with the
// line of its first snap, and not midway through a game.
void checkSnapsHaveFolder(const std::vector<ScriptCommand>& script, const Options& options) {
  if (options.captureDir) return;
  for (const ScriptCommand& cmd : script) {
    if (cmd.op == ScriptOp::Snap) {
      throw ScriptError(cmd.line, "'snap' needs a capture folder: add --capture DIR");
    }
  }
}

int runHeadless(const Options& options, const Program& program, platform::PcConfig config,
                const fs::path& gameFolder) {
  std::vector<ScriptCommand> script;
  if (options.script) script = loadScript(*options.script);
  checkSnapsHaveFolder(script, options);
  if (options.captureDir) prepareCaptureFolder(*options.captureDir);
  platform::VirtualAudioOutput audio(options.audioOut);
  // Declared before pc, and so destroyed after it.
  std::unique_ptr<platform::Clock> clock;
  if (options.realtime) {
    clock = std::make_unique<platform::RealClock>();
  } else {
    clock = std::make_unique<platform::VirtualClock>();
  }
  platform::Pc pc(*clock, std::move(config), audio);
  enterStartFolder(pc.dos, options, gameFolder);
  // Stays empty without a capture folder; checkSnapsHaveFolder has then already refused any script
  // with a snap.
  HeadlessHost::SnapSink sink;
  if (options.captureDir) {
    sink = [dir = *options.captureDir](const std::string& name, const platform::VideoFrame& f) {
      writeCapture(dir, name, f);
    };
  }
  HeadlessHost host(pc, script, audio, options.maxTicks, std::move(sink));
  pc.machine.setHost(&host);
  const int code = runProgram(program, pc);
  // The host is destroyed before pc, so the machine must let go of it first.
  pc.machine.setHost(nullptr);
  return host.finishRecording(code);
}

int runWindow(const Options& options, const Program& program, platform::PcConfig config,
              const fs::path& gameFolder) {
  try {
    WindowHost::checkDisplay();  // before the sound device, so the answer is one clear line
  } catch (const HostUnavailable& e) {
    return fail(std::string(e.what()) + "; run with --headless to play without a window");
  }
  SdlAudioOutput audio;
  if (!audio.isOpen()) {
    std::fputs("wtp1: no sound device could be opened; playing without sound\n", stderr);
    // Has to happen before config is moved into pc below.
    config.soundBlasterEnabled = false;  // as with --no-soundblaster
  }
  platform::RealClock clock;
  platform::Pc pc(clock, std::move(config), audio);
  enterStartFolder(pc.dos, options, gameFolder);
  const fs::path settings = windowSettingsFile();
  // The scale is passed on only if the user gave one, so that a default is not mistaken for a
  // choice.
  const WindowPlacement start = startPlacement(
      loadWindowPlacement(settings, std::cerr),
      options.scaleGiven ? std::optional<int>(options.scale) : std::nullopt, options.fullscreen);
  std::unique_ptr<WindowHost> host;
  try {
    host = std::make_unique<WindowHost>(pc, start, options.renderer);
  } catch (const HostUnavailable& e) {
    return fail(std::string(e.what()) + "; run with --headless to play without a window");
  }
  pc.machine.setHost(host.get());
  const int code = runProgram(program, pc);
  pc.machine.setHost(nullptr);
  // Needs the host still alive, and is reached only when runProgram returns normally.
  saveWindowPlacement(settings, host->placement(), std::cerr);
  return code;
}

}  // namespace

int runHost(int argc, char** argv, const Program& program) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  try {
    const Options options = parseOptions(args);
    // Help wins if both help and version are asked for, and neither needs a valid game folder.
    if (options.help) {
      std::fputs(usageText().c_str(), stdout);
      return 0;
    }
    if (options.version) {
      std::fputs(versionText().c_str(), stdout);
      return 0;
    }
    const fs::path executable = executablePath(argv[0]);
    platform::PcConfig config = pcConfigFor(options, executable);
    // A copy, since config is moved from in the calls below.
    const fs::path gameFolder = config.dos.gameFolder;
    if (options.headless) return runHeadless(options, program, std::move(config), gameFolder);
    return runWindow(options, program, std::move(config), gameFolder);
  } catch (const OptionsError& e) {
    return fail(e.what());
  } catch (const ScriptError& e) {
    return fail(e.what());
  } catch (const CaptureError& e) {
    return fail(e.what());
  } catch (const platform::AudioFileError& e) {
    return fail(e.what());
  } catch (const std::invalid_argument& e) {
    return fail(e.what());  // a drive table the DOS layer refused
  } catch (const std::exception& e) {
    // This clause must stay last: clauses are tried in order, and ahead of the others it would
    // take their errors and return 1 instead of 2.
    std::fprintf(stderr, "wtp1: %s\n", e.what());
    return 1;
  }
}

}  // namespace wtp1::host

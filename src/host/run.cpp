/*
 * Takes a program from the command line to its exit code. runHost parses the options, builds the
 * PC's configuration and hands both to either the headless or the window front end. Each of these
 * creates its clock and sound output, then the PC that uses them, then the host, and attaches the
 * host to the machine just for the program's run. Set-up errors travel as exceptions to runHost,
 * which turns them into a message and an exit code.
 */
#include "host/run.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/capture.hpp"
#include "host/headless_host.hpp"
#include "host/options.hpp"
#include "host/script.hpp"
#include "host/sdl_audio.hpp"
#include "host/window_host.hpp"
#include "platform/program_end.hpp"

namespace wtp1::host {

namespace {

namespace fs = std::filesystem;

constexpr int kBadSetUp = 2;

// Returns the exit code so that callers can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "wtp1: %s\n", message.c_str());
  return kBadSetUp;
}

fs::path executablePath(const char* argv0) {
  std::error_code ec;
  // The link names the running executable even when argv[0] is a bare name found through PATH;
  // argv[0] is used only where the link cannot be read.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self;
}

// Goes through the whole script before the run, so a snap near its end is refused at once and not
// after the game has played up to it.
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
  // Sound output and clock are declared before the PC, which holds on to them: locals are
  // destroyed in reverse order, so both outlive it.
  platform::VirtualAudioOutput audio(options.audioOut);
  std::unique_ptr<platform::Clock> clock;
  if (options.realtime) {
    clock = std::make_unique<platform::RealClock>();
  } else {
    clock = std::make_unique<platform::VirtualClock>();
  }
  platform::Pc pc(*clock, std::move(config), audio);
  enterStartFolder(pc.dos, options, gameFolder);
  // Stays empty without --capture; the check above has then made sure that the script has no snap.
  HeadlessHost::SnapSink sink;
  if (options.captureDir) {
    sink = [dir = *options.captureDir](const std::string& name, const platform::VideoFrame& f) {
      writeCapture(dir, name, f);
    };
  }
  HeadlessHost host(pc, script, audio, options.maxTicks, std::move(sink));
  pc.machine.setHost(&host);
  const int code = runProgram(program, pc);
  // The host is destroyed before the PC, so the machine must let go of it first.
  pc.machine.setHost(nullptr);
  return code;
}

int runWindow(const Options& options, const Program& program, platform::PcConfig config,
              const fs::path& gameFolder) {
  try {
    WindowHost::checkDisplay();  // before the sound device, so the answer is one clear line
  } catch (const HostUnavailable& e) {
    return fail(std::string(e.what()) + "; run with --headless to play without a window");
  }
  SdlAudioOutput audio;
  platform::RealClock clock;
  platform::Pc pc(clock, std::move(config), audio);
  // Done before the window is made, so a bad --start is reported without one flashing up.
  enterStartFolder(pc.dos, options, gameFolder);
  std::unique_ptr<WindowHost> host;
  // The display check can pass and the window still fail to open, so the same error is caught
  // again here.
  try {
    host = std::make_unique<WindowHost>(pc, options.scale, options.fullscreen);
  } catch (const HostUnavailable& e) {
    return fail(std::string(e.what()) + "; run with --headless to play without a window");
  }
  pc.machine.setHost(host.get());
  const int code = runProgram(program, pc);
  pc.machine.setHost(nullptr);
  return code;
}

}  // namespace

int runHost(int argc, char** argv, const Program& program) {
  // Skips the program's name; the views point into argv, which lasts for the whole run.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  try {
    const Options options = parseOptions(args);
    if (options.help) {
      std::fputs(usageText().c_str(), stdout);
      return 0;
    }
    const fs::path executable = executablePath(argv[0]);
    platform::PcConfig config = pcConfigFor(options, executable);
    if (options.headless) {
      return runHeadless(options, program, std::move(config), executable.parent_path());
    }
    return runWindow(options, program, std::move(config), executable.parent_path());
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
    std::fprintf(stderr, "wtp1: %s\n", e.what());
    return 1;
  }
}

}  // namespace wtp1::host

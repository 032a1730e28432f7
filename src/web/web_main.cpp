// The browser's entry: the page passes the options as arguments (built from its address).
// Real play runs on the real clock with the canvas, keys and mouse; with --headless the page's
// test hook plays a script on the virtual clock, as the native headless host does.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/capture_text.hpp"
#include "host/headless_host.hpp"
#include "host/pc_setup.hpp"
#include "host/script.hpp"
#include "main/main_program.hpp"
#include "platform/dos.hpp"
#include "web/browser_clock.hpp"
#include "web/web_audio.hpp"
#include "web/web_host.hpp"

namespace {

using namespace wtp1;

// The game folder as the page's data file lays it out; the executable's name is a stand-in.
constexpr const char* kExecutable = "/game/wtp1";
constexpr const char* kGameFolder = "/game";

EM_JS(void, wtp1_snap,
      (const char* name, const std::uint8_t* pixels, int width, int height,
       const std::uint8_t* palette, const char* text),
      {
        Module.wtp1Page.snap(UTF8ToString(name), HEAPU8.slice(pixels, pixels + width * height),
                             width, height, HEAPU8.slice(palette, palette + 768),
                             UTF8ToString(text));
      });

EM_JS(void, wtp1_finished, (int exitCode, const char* message),
      { Module.wtp1Page.finished(exitCode, UTF8ToString(message)); });

// Returns when the player asks for another game ("Play again" on the page).
EM_ASYNC_JS(void, wtp1_wait_for_play_again, (), { await Module.wtp1Page.playAgainAsked(); });

// Stores the save folder in IndexedDB; false when the browser refused.
EM_ASYNC_JS(int, wtp1_sync_saves, (), { return await Module.wtp1Page.syncSaves(); });

void storeSaves() {
  if (wtp1_sync_saves() == 0) {
    throw platform::DosError(platform::DosErrorCode::DiskMediaError,
                             "the browser could not store the save folder");
  }
}

// Takes the save folder for this tab and brings it up to date from IndexedDB, where the other
// tabs store theirs; false when the lock or the folder could not be had.
EM_ASYNC_JS(int, wtp1_lock_saves, (), { return await Module.wtp1Page.lockSaves(); });
EM_JS(void, wtp1_unlock_saves, (), { Module.wtp1Page.unlockSaves(); });

void lockSaves() {
  if (wtp1_lock_saves() == 0) {
    throw platform::DosError(platform::DosErrorCode::DiskMediaError,
                             "the browser could not bring the save folder up to date");
  }
}

int runScripted(const host::Options& options, platform::PcConfig config) {
  std::vector<host::ScriptCommand> script;
  if (options.script) script = host::loadScript(*options.script);
  web::YieldingVirtualClock clock;
  platform::VirtualAudioOutput audio;
  platform::Pc pc(clock, std::move(config), audio);
  host::enterStartFolder(pc.dos, options, kGameFolder);
  host::HeadlessHost hostHooks(pc, script, audio, options.maxTicks,
                               [](const std::string& name, const platform::VideoFrame& f) {
                                 wtp1_snap(name.c_str(), f.pixels.data(), f.width, f.height,
                                           f.palette.front().data(), host::captureText(f).c_str());
                               });
  pc.machine.setHost(&hostHooks);
  const int code = host::runProgram(game::MainProgram, pc);
  pc.machine.setHost(nullptr);
  return code;
}

int runInPage(const host::Options& options, platform::PcConfig config) {
  web::BrowserClock clock;
  web::WebAudioOutput audio;
  platform::Pc pc(clock, std::move(config), audio);
  host::enterStartFolder(pc.dos, options, kGameFolder);
  web::WebHost hostHooks(pc, audio);
  pc.machine.setHost(&hostHooks);
  const int code = host::runProgram(game::MainProgram, pc);
  pc.machine.setHost(nullptr);
  hostHooks.drawFrame();  // the last picture, which no animation frame may come for
  return code;
}

int run(const host::Options& options) {
  platform::PcConfig config = host::pcConfigFor(options, kExecutable);
  config.dos.afterRename = storeSaves;
  config.dos.afterLock = lockSaves;
  config.dos.beforeUnlock = wtp1_unlock_saves;
  if (options.headless) return runScripted(options, std::move(config));
  return runInPage(options, std::move(config));
}

// One run of the program from its start, with fresh state; the exit code and why it stopped.
std::pair<int, std::string> runOnce(std::span<const std::string_view> args) {
  try {
    return {run(host::parseOptions(args)), {}};
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wtp1: %s\n", e.what());
    return {2, e.what()};
  }
}

}  // namespace

// The program's end does not end the page: it offers another game, which starts from scratch
// (the saves stay, as on the PC's disk).
int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (;;) {
    const auto [code, message] = runOnce(args);
    wtp1_finished(code, message.c_str());
    wtp1_wait_for_play_again();
  }
}

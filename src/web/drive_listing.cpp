// The names a host folder shows as a DOS drive, for the page's status line: the DOS layer makes
// them, so the page names the player's files as the game's list does (ÄPFEL.FLI, LONGNA~1.FLI).
#include <emscripten.h>

#include <exception>
#include <string>
#include <utility>

#include "platform/codepage.hpp"
#include "platform/dos.hpp"

namespace {

EM_JS(void, wtp1_listed, (const char* hostName, const char* dosName),
      { Module.wtp1Listed(UTF8ToString(hostName), UTF8ToString(dosName)); });

void listFiles(const char* hostFolder) {
  wtp1::platform::DosConfig config;
  config.drives['D'] = hostFolder;
  wtp1::platform::Dos dos(std::move(config));
  for (auto name = dos.findFirst("D:\\*.*", 0); name; name = dos.findNext()) {
    const std::string hostName = dos.hostPathOf("D:\\" + *name).filename().string();
    wtp1_listed(hostName.c_str(), wtp1::platform::utf8FromCp437(*name).c_str());
  }
}

}  // namespace

// Hands each file of the folder to Module.wtp1Listed as (host name, DOS name), both UTF-8;
// 0 when the folder cannot be listed.
extern "C" EMSCRIPTEN_KEEPALIVE int wtp1_list_dos_names(const char* hostFolder) {
  try {
    listFiles(hostFolder);
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

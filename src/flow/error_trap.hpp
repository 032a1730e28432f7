#pragma once
// The program-wide error trap's general path, and the start-up's mouse check that leads into it.
// The folder search and the hiscore save catch their own disk errors; every other run-time error
// ends here, on the text screen, with exit code 1.
#include <exception>
#include <functional>
#include <string>

#include "media/fli_player.hpp"
#include "platform/pc.hpp"
#include "sound/sound_blaster.hpp"
#include "text/catalog.hpp"

namespace wtp1::game {

// The mouse driver's reset (INT 33h AX=0) answered that a driver is installed.
bool MouseDriverPresent(platform::Pc& pc);

// The BASIC error number of a run-time error: a DOS error keeps its own; 7 (out of memory) for
// a failed allocation or a string or array grown past its limit, 9 (subscript out of range),
// 6 (overflow) for range and overflow errors, 5 (illegal function call) for a bad argument,
// 51 (internal error) for anything else.
int RunTimeErrorNumber(const std::exception& error);

// Text mode, "Kein Maustreiber installiert!" (when the mouse reset found no driver) or
// "Möglicher Fehler im Programm." at row 10 in blue on light grey, an empty line, "Bitte eine
// Taste drücken." with the number in the next 14-column print zone as BASIC prints numbers (a
// blank or minus sign at column 29, the digits after it, one blank behind); then the sound
// driver and the animation are stopped, one key is read into scratchText and the program ends
// with exit code 1, leaving the start folder and the hiscore file alone.
[[noreturn]] void ErrorTrapGeneralPath(platform::Pc& pc, sound::SoundBlaster& soundBlaster,
                                       media::FliPlayer& fli, int errorNumber, bool mouseMissing,
                                       std::string& scratchText, const text::Catalog& catalog);

// The trap installed for the whole run: it remembers what the mouse reset answered, which
// decides the message.
class ErrorTrap {
 public:
  static constexpr int kExitCode = 1;

  ErrorTrap(platform::Pc& pc, sound::SoundBlaster& soundBlaster, media::FliPlayer& fli,
            std::string& scratchText, const text::Catalog& catalog);

  // The start-up's mouse check: without a driver the general path with number 0.
  void CheckMouse();
  [[noreturn]] void GeneralPath(int errorNumber);
  // Runs the main line; a DOS error or other run-time error escaping it takes the general path.
  // The end of the program and a closed window pass through.
  int Run(const std::function<int()>& mainLine);

 private:
  platform::Pc& pc_;
  sound::SoundBlaster& soundBlaster_;
  media::FliPlayer& fli_;
  std::string& scratchText_;
  const text::Catalog& catalog_;
  bool mouseResetFailed_ = false;
};

}  // namespace wtp1::game

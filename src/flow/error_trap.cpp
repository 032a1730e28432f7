/*
 * Turns an exception that escapes the main line into an error number, shows it on a text screen
 * and ends the program. Run catches the exception, RunTimeErrorNumber maps its type, and the
 * general path does the rest. CheckMouse enters the same path without an exception, and its stored
 * result selects the message.
 */
#include "flow/error_trap.hpp"

#include <new>
#include <stdexcept>
#include <string_view>

#include "platform/dos.hpp"
#include "platform/program_end.hpp"

namespace wtp1::game {

namespace {

constexpr std::string_view kNewLine = "\r\n";

constexpr std::uint8_t kBlue = 1;
constexpr std::uint8_t kLightGrey = 7;
constexpr int kMessageRow = 9;  // row 10, column 1
constexpr int kPrintZone = 14;

void print(platform::Vga& vga, std::string_view text) {
  vga.writeText(text, kBlue, kLightGrey);
}

// PRINT's comma: blanks up to the start of the next print zone.
void nextPrintZone(platform::Vga& vga) {
  const int column = vga.cursor().column;
  // A column already at a zone start moves on by a full zone. The German prompt ends at column 25
  // counted from 0, so (25 / 14 + 1) * 14 = 28 and three blanks are printed.
  const int zoneStart = (column / kPrintZone + 1) * kPrintZone;
  print(vga, std::string(static_cast<std::size_t>(zoneStart - column), ' '));
}

// As PRINT writes a number: its sign (a blank for none), the digits and one blank.
std::string basicNumber(int number) {
  // The number is widened before the sign change because the lowest int has no positive
  // counterpart in int.
  const std::string digits = std::to_string(number < 0 ? -static_cast<long long>(number) : number);
  return (number < 0 ? "-" : " ") + digits + " ";
}

void showErrorScreen(platform::Vga& vga, const text::Catalog& catalog, int errorNumber,
                     bool mouseMissing) {
  vga.setMode(platform::VideoMode::text80x25);
  vga.setCursor(kMessageRow, 0);
  print(vga, mouseMissing ? catalog.text("Kein Maustreiber installiert!")
                          : catalog.text("Möglicher Fehler im Programm."));
  print(vga, kNewLine);
  print(vga, kNewLine);
  print(vga, catalog.text("Bitte eine Taste drücken."));
  nextPrintZone(vga);
  print(vga, basicNumber(errorNumber));
  print(vga, kNewLine);
}

void readOneKey(platform::Keyboard& keyboard, std::string& scratchText) {
  try {
    scratchText.assign(1, static_cast<char>(keyboard.readKey().character));
  } catch (const platform::WindowClosed&) {
    scratchText.clear();  // closing the window answers the prompt as a key would
  }
}

}  // namespace

bool MouseDriverPresent(platform::Pc& pc) {
  return pc.mouse.reset() != 0;
}

int RunTimeErrorNumber(const std::exception& error) {
  // A DOS error is tested first so that its own number wins over the number for a standard type. A
  // plain logic_error or runtime_error matches none of the tests and ends as 51.
  if (const auto* dos = dynamic_cast<const platform::DosError*>(&error)) return dos->number();
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
      dynamic_cast<const std::length_error*>(&error) != nullptr) {
    return 7;
  }
  if (dynamic_cast<const std::out_of_range*>(&error) != nullptr) return 9;
  if (dynamic_cast<const std::overflow_error*>(&error) != nullptr ||
      dynamic_cast<const std::underflow_error*>(&error) != nullptr ||
      dynamic_cast<const std::range_error*>(&error) != nullptr) {
    return 6;
  }
  if (dynamic_cast<const std::invalid_argument*>(&error) != nullptr ||
      dynamic_cast<const std::domain_error*>(&error) != nullptr) {
    return 5;
  }
  return 51;
}

void ErrorTrapGeneralPath(platform::Pc& pc, sound::SoundBlaster& soundBlaster,
                          media::FliPlayer& fli, int errorNumber, bool mouseMissing,
                          std::string& scratchText, const text::Catalog& catalog) {
  showErrorScreen(pc.vga, catalog, errorNumber, mouseMissing);
  // Sound and animation are stopped before the wait for a key, so neither stays active while the
  // message stands on the screen.
  soundBlaster.StopSoundDriver();
  fli.CloseFli();
  readOneKey(pc.keyboard, scratchText);
  platform::endProgram(ErrorTrap::kExitCode);
}

ErrorTrap::ErrorTrap(platform::Pc& pc, sound::SoundBlaster& soundBlaster, media::FliPlayer& fli,
                     std::string& scratchText, const text::Catalog& catalog)
    : pc_(pc),
      soundBlaster_(soundBlaster),
      fli_(fli),
      scratchText_(scratchText),
      catalog_(catalog) {}

void ErrorTrap::CheckMouse() {
  // The result is stored before the path is taken, because GeneralPath reads it to choose the
  // message.
  mouseResetFailed_ = !MouseDriverPresent(pc_);
  if (mouseResetFailed_) GeneralPath(0);
}

void ErrorTrap::GeneralPath(int errorNumber) {
  ErrorTrapGeneralPath(pc_, soundBlaster_, fli_, errorNumber, mouseResetFailed_, scratchText_,
                       catalog_);
}

int ErrorTrap::Run(const std::function<int()>& mainLine) {
  try {
    return mainLine();
  } catch (const platform::WindowClosed&) {
    // Handlers are tried in order, so this one must stay ahead of the std::exception handler to
    // keep a closed window from being reported as an error.
    throw;
  } catch (const std::exception& error) {
    // This call does not return, which is why the handler yields no exit code.
    GeneralPath(RunTimeErrorNumber(error));
  }
}

}  // namespace wtp1::game

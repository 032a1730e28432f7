// The error trap's general path on the text screen, the mouse check that leads into it, and
// which errors reach it.
#include "flow/error_trap.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "display/display.hpp"
#include "media/play_command.hpp"
#include "platform/codepage.hpp"
#include "platform/dos.hpp"
#include "platform/program_end.hpp"
#include "platform/scancodes.hpp"
#include "sound/sound_test_support.hpp"
#include "text/draw_context.hpp"

namespace wtp1::game {
namespace {

using namespace sound;
using namespace sound::soundtest;
using platform::PitTime;
using platform::ProgramEnd;

// The arguments are foreground and background: blue 1 on grey 7 for the printed text, grey 7 on
// black 0 for the rest of the screen.
constexpr std::uint8_t kBlueOnGrey = platform::textAttribute(1, 7);
constexpr std::uint8_t kPlainText = platform::textAttribute(7, 0);

// Brings the machine into the state of a running game, with the sound handler and the animation's
// tick hook installed and the planar graphics mode set. The tests can then see what the error path
// takes down, and what stays when no error occurs.
struct TrapRig : SoundRig {
  explicit TrapRig(RigSetup s = {}) : SoundRig(s) {
    std::int16_t port = 0;
    soundBlaster.DetectSoundBlaster(port);
    // The animation's tick hook is in, as it is whenever an animation runs.
    std::int16_t command = media::play::kStart;
    std::vector<std::uint8_t> work(media::kWorkBufferBytes);
    fli.PlayFliFrame(command, "", work);
    display.SetPlanarMode();
  }

  // The exit code of the program end the action reaches; nullopt when it returns.
  std::optional<int> exitCodeOf(const std::function<void()>& action) {
    // Only ProgramEnd is turned into a value; another exception leaves the helper and fails the
    // test that called it.
    try {
      action();
    } catch (const ProgramEnd& end) {
      return end.exitCode;
    }
    return std::nullopt;
  }

  // A row of the screen as the headless host captures it, in UTF-8.
  std::string row(int r) {
    // The frame is rendered anew on each call, so the row shows the screen as it is now. It also
    // fills the frame whose textMode the tests read.
    pc.vga.renderFrame(frame);
    return platform::utf8FromCp437(frame.textRows.at(static_cast<std::size_t>(r)));
  }
  std::uint8_t attribute(int r, int column) const {
    return pc.vga.text().cell(r, column).attribute;
  }

  // The members from here on are built from one another, so display and draw must stand before the
  // player, and the player, the string and the catalog before the trap.
  display::Display display{pc.vga, pc.timer()};
  text::DrawContext draw;
  media::FliPlayer fli{pc, display, draw};
  // The trap stores the key it read here. The start value differs from both outcomes, "x" after
  // the key and an empty string after a closed window.
  std::string scratchText = "unchanged";
  text::Catalog catalog{pc.language};
  ErrorTrap trap{pc, soundBlaster, fli, scratchText, catalog};
  platform::VideoFrame frame;
};

// The length in columns is passed in because the text is UTF-8: the ö in the failure message takes
// two bytes, so its 29 columns are 30 bytes and size() would pad one blank too few.
std::string padded(std::string text, std::size_t visibleLength) {
  return text + std::string(80 - visibleLength, ' ');
}

TEST(ErrorTrapTest, TheGeneralPathShowsItsScreenStopsTheHandlersAndEndsWithOne) {
  struct Case {
    const char* name;
    bool mouse;
    std::function<void(TrapRig&)> action;
    const char* message;  // UTF-8
    std::size_t messageLength;
    const char* number;  // as printed from column 29 on
  };
  const char* const noMouse = "Kein Maustreiber installiert!";
  const char* const failure = "Möglicher Fehler im Programm.";
  // The expected numbers carry a blank on both sides, as BASIC prints a positive number. The DOS
  // error keeps its own code, a bad index becomes 9 and an error without a number of its own
  // becomes 51.
  const Case cases[] = {
      {"no mouse driver", false, [](TrapRig& r) { r.trap.CheckMouse(); }, noMouse, 29, " 0 "},
      {"DOS error", true,
       [](TrapRig& r) {
         r.trap.CheckMouse();
         r.trap.Run([]() -> int { throw platform::DosError(76, "C:\\GONE"); });
       },
       failure, 29, " 76 "},
      {"subscript out of range", true,
       [](TrapRig& r) { r.trap.Run([]() -> int { return std::vector<int>{}.at(3); }); }, failure,
       29, " 9 "},
      {"any other error", true,
       [](TrapRig& r) { r.trap.Run([]() -> int { throw std::runtime_error("?"); }); }, failure, 29,
       " 51 "},
      {"called directly", true, [](TrapRig& r) { r.trap.GeneralPath(255); }, failure, 29, " 255 "},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh rig, because the error path removes the handlers and leaves text
    // mode behind.
    TrapRig rig({.mouse = c.mouse});
    // The key is down before the screen appears, so the wait for a key ends without a host to
    // press one, and "x" ends up in scratchText.
    rig.pc.keyboard.press(platform::scan::kX, false);
    // Both must be in place beforehand, otherwise the checks at the end would pass without the
    // trap having removed anything.
    ASSERT_TRUE(rig.soundBlaster.installed());
    ASSERT_TRUE(rig.fli.hookInstalled());

    EXPECT_EQ(rig.exitCodeOf([&] { c.action(rig); }), 1) << c.name;

    EXPECT_EQ(rig.pc.vga.mode(), platform::VideoMode::text80x25) << c.name;
    for (const int r : {0, 8, 10, 12, 24}) EXPECT_EQ(rig.row(r), std::string(80, ' ')) << c.name;
    EXPECT_TRUE(rig.frame.textMode) << c.name;
    EXPECT_EQ(rig.row(9), padded(c.message, c.messageLength)) << c.name;
    const std::string number = c.number;
    // The prompt has 25 characters and the number starts in the next print zone, at column index
    // 28. " 76 " therefore makes 32 visible columns.
    EXPECT_EQ(rig.row(11), padded("Bitte eine Taste drücken.   " + number, 28 + number.size()))
        << c.name;
    // Blue on grey is what was printed, the zone's blanks and the number's last blank included.
    EXPECT_EQ(rig.attribute(9, 0), kBlueOnGrey) << c.name;
    EXPECT_EQ(rig.attribute(9, static_cast<int>(c.messageLength) - 1), kBlueOnGrey) << c.name;
    EXPECT_EQ(rig.attribute(9, static_cast<int>(c.messageLength)), kPlainText) << c.name;
    EXPECT_EQ(rig.attribute(10, 0), kPlainText) << c.name;
    // Index 26 lies in the blanks between the prompt and the number.
    EXPECT_EQ(rig.attribute(11, 26), kBlueOnGrey) << c.name;
    // The first column after the number: for " 76 " it is 32, so 31 is still coloured and 32 is
    // not.
    const auto end = static_cast<int>(28 + number.size());
    EXPECT_EQ(rig.attribute(11, end - 1), kBlueOnGrey) << c.name;
    EXPECT_EQ(rig.attribute(11, end), kPlainText) << c.name;

    EXPECT_FALSE(rig.soundBlaster.installed()) << c.name;
    EXPECT_FALSE(rig.fli.hookInstalled()) << c.name;
    EXPECT_EQ(rig.scratchText, "x") << c.name;
  }
}

// Presses X at a moment of machine time, or closes the window then.
class LateHost final : public platform::HostHooks {
 public:
  LateHost(platform::Keyboard& keyboard, PitTime at, bool closeWindow)
      : keyboard_(keyboard), at_(at), closeWindow_(closeWindow) {}
  // The flag is set before acting, so the event happens once, even when it leaves by an exception.
  void service(PitTime now) override {
    if (done_ || now < at_) return;
    done_ = true;
    if (closeWindow_) throw platform::WindowClosed();
    keyboard_.press(platform::scan::kX, false);
  }
  // Tells the machine when the host next has something to do; once the event is over there is no
  // further deadline.
  PitTime nextDeadline(PitTime /*now*/) const override { return done_ ? platform::kPitNever : at_; }

 private:
  platform::Keyboard& keyboard_;
  PitTime at_;
  bool closeWindow_;
  bool done_ = false;
};

TEST(ErrorTrapTest, TheScreenWaitsForOneKeyOrTheWindowsEnd) {
  for (const bool closeWindow : {false, true}) {
    TrapRig rig({.mouse = false});
    // kPitHz ticks are one second, so the event comes three seconds after the start, when the
    // screen is already waiting.
    const PitTime at = rig.pc.machine.now() + 3 * platform::kPitHz;
    LateHost host(rig.pc.keyboard, at, closeWindow);
    rig.pc.machine.setHost(&host);
    EXPECT_EQ(rig.exitCodeOf([&] { rig.trap.CheckMouse(); }), 1) << closeWindow;
    // The host is destroyed before the rig, because it was declared later, so the machine must let
    // go of the pointer first.
    rig.pc.machine.setHost(nullptr);
    EXPECT_GE(rig.pc.machine.now(), at) << closeWindow;
    EXPECT_EQ(rig.row(9), padded("Kein Maustreiber installiert!", 29)) << closeWindow;
    // A window closed during the wait does not escape as WindowClosed: the program still ends with
    // code 1, and the string is left empty because no key was read.
    EXPECT_EQ(rig.scratchText, closeWindow ? "" : "x");
  }
}

TEST(ErrorTrapTest, WithAMouseDriverTheCheckGoesOn) {
  TrapRig rig({.mouse = true});
  EXPECT_TRUE(MouseDriverPresent(rig.pc));
  // No value means that CheckMouse returned to its caller instead of ending the program.
  EXPECT_EQ(rig.exitCodeOf([&] { rig.trap.CheckMouse(); }), std::nullopt);
  EXPECT_EQ(rig.pc.vga.mode(), platform::VideoMode::graphics320x200);
  EXPECT_TRUE(rig.soundBlaster.installed());
}

TEST(ErrorTrapTest, TheProgramsOwnEndsPassThrough) {
  TrapRig rig;
  EXPECT_EQ(rig.trap.Run([] { return 3; }), 3);
  // The program's own exit code 0 must come through; the error path would have turned it into 1.
  EXPECT_EQ(rig.exitCodeOf([&] { rig.trap.Run([]() -> int { platform::endProgram(0); }); }), 0);
  // Outside the error screen a closed window is passed on to the caller, unlike during the wait
  // for a key.
  EXPECT_THROW(rig.trap.Run([]() -> int { throw platform::WindowClosed(); }),
               platform::WindowClosed);
  EXPECT_EQ(rig.pc.vga.mode(), platform::VideoMode::graphics320x200) << "no error screen";
  EXPECT_TRUE(rig.soundBlaster.installed());
}

TEST(ErrorTrapTest, RunTimeErrorsGetTheirBasicNumbers) {
  struct Case {
    std::function<void()> raise;
    // length_error, out_of_range and invalid_argument all derive from logic_error, which itself
    // gives 51. The mapping has to recognise the special types before their base, or they would
    // get 51 as well.
    int number;
  } const cases[] = {
      {[] { throw platform::DosError(71, "A:"); }, 71},
      {[] { throw std::bad_alloc(); }, 7},
      {[] { throw std::length_error("string"); }, 7},
      {[] { throw std::out_of_range("index"); }, 9},
      {[] { throw std::overflow_error("sum"); }, 6},
      {[] { throw std::invalid_argument("value"); }, 5},
      {[] { throw std::logic_error("other"); }, 51},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
    } catch (const std::exception& e) {
      // The exception is caught by reference to its base class, so the mapping can still see the
      // actual type.
      EXPECT_EQ(RunTimeErrorNumber(e), c.number) << e.what();
    }
  }
}

}  // namespace
}  // namespace wtp1::game

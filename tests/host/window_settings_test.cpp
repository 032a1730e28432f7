// The window's placement kept between runs: the file's strict reading, the options laid over it,
// the window that opens from it and follows its own moves, and a run of the real executable.
#include "desktop/window_settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/window_host.hpp"
#include "host/whole_game_support.hpp"
#include "platform/echoed_text.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::host {
namespace {

namespace fs = std::filesystem;

using namespace std::literals;

// Follows a window placement from text to a record, to a file, to a live SDL window and back. The
// text tests come first and need no display; kPlaced is the sample that the parsing, round-trip,
// overlay and save tests share. WindowSettingsFile gives a test its own temporary folder and
// collects warnings in a stream, so silence can be checked as well as a complaint. DummyVideo
// keeps SDL's video subsystem up between SetUp and TearDown, which the tests with windows and
// pushed events depend on. The last test starts the program through the shell and judges it by its
// exit status, its error output and the file it leaves.
struct ParseCase {
  const char* name;
  std::string_view text;
  std::optional<WindowPlacement> expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case could show up as the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowSettingsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WindowSettingsParse, TakesOnlyTheLayoutItWrites) {
  std::string why;
  const auto parsed = parseWindowPlacement(GetParam().text, why);
  // A placement and a reason exclude each other: an accepted text leaves why empty, a rejected one
  // gives nullopt and must say why.
  EXPECT_EQ(parsed, GetParam().expected);
  EXPECT_EQ(why.empty(), parsed.has_value()) << why;
}

// The negative x and the full screen flag make a lost sign or a dropped flag show up wherever this
// sample is compared.
const WindowPlacement kPlaced{700, 500, WindowPosition{-20, 40}, true};

// Size and fullscreen are required, position may be left out, and comments, blank lines and
// another order are accepted. The rest is exact: one blank between fields, no plus sign, no
// repeated or unknown key, and a newline after the last line too. NulInside needs the sv suffix,
// because a plain literal would be cut at the NUL and the parser would see the size line alone,
// which is rejected for another reason.
INSTANTIATE_TEST_SUITE_P(
    Files, WindowSettingsParse,
    ::testing::Values(
        ParseCase{"AsWritten", "# c\nsize 700 500\nposition -20 40\nfullscreen yes\n", kPlaced},
        ParseCase{"AnyOrder", "fullscreen yes\n\nposition -20 40\nsize 700 500\n", kPlaced},
        ParseCase{"NoPosition", "size 960 720\nfullscreen no\n",
                  WindowPlacement{960, 720, std::nullopt, false}},
        ParseCase{"Empty", "", std::nullopt},
        ParseCase{"NoFullscreen", "size 960 720\n", std::nullopt},
        ParseCase{"NoSize", "fullscreen no\n", std::nullopt},
        ParseCase{"Repeated", "size 960 720\nsize 640 480\nfullscreen no\n", std::nullopt},
        ParseCase{"UnknownKey", "size 960 720\nfullscreen no\nscale 3\n", std::nullopt},
        ParseCase{"SizeTooSmall", "size 0 720\nfullscreen no\n", std::nullopt},
        ParseCase{"SizeTooBig", "size 960 99999\nfullscreen no\n", std::nullopt},
        ParseCase{"SizeNotANumber", "size 960x720\nfullscreen no\n", std::nullopt},
        ParseCase{"SizeTrailingJunk", "size 960 720 1\nfullscreen no\n", std::nullopt},
        ParseCase{"SizeSign", "size +960 720\nfullscreen no\n", std::nullopt},
        ParseCase{"PositionFarAway", "size 960 720\nposition 1 999999\nfullscreen no\n",
                  std::nullopt},
        ParseCase{"FullscreenNumber", "size 960 720\nfullscreen 1\n", std::nullopt},
        ParseCase{"DoubleBlank", "size  960 720\nfullscreen no\n", std::nullopt},
        ParseCase{"CarriageReturn", "size 960 720\r\nfullscreen no\r\n", std::nullopt},
        ParseCase{"UnendedLine", "size 960 720\nfullscreen no", std::nullopt},
        ParseCase{"NulInside", "size 960 720\n\0\nfullscreen no\n"sv, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(WindowSettings, WhatIsWrittenReadsBackTheSame) {
  // The samples cover a negative position, no position given, and position 0 0, which must not be
  // mistaken for none. 64 and 16384 are the limits the keeper clamps to further down, so what it
  // holds at the extremes has to be readable again.
  for (const WindowPlacement& p :
       {kPlaced, WindowPlacement{}, WindowPlacement{64, 16384, WindowPosition{0, 0}, false}}) {
    std::string why;
    EXPECT_EQ(parseWindowPlacement(formatWindowPlacement(p), why), p) << why;
  }
}

// A scale replaces the size with that multiple of 320x240 and leaves the position alone: scale 1
// over a kept 700x500 at 10,20 gives 320x240 at 10,20. With neither a file nor a scale the size is
// 960x720, as scale 3 would give.
TEST(WindowSettings, TheOptionsGivenLieOverTheKeptPlacement) {
  const WindowPlacement windowed{700, 500, WindowPosition{10, 20}, false};
  struct Case {
    std::optional<WindowPlacement> kept;
    std::optional<int> scale;
    // False means only that full screen was not asked for, so a kept full screen stays on.
    bool fullscreen;
    WindowPlacement expected;
  } cases[] = {
      {std::nullopt, std::nullopt, false, WindowPlacement{960, 720, std::nullopt, false}},
      {std::nullopt, 2, true, WindowPlacement{640, 480, std::nullopt, true}},
      {windowed, std::nullopt, false, windowed},
      {windowed, 1, false, WindowPlacement{320, 240, WindowPosition{10, 20}, false}},
      {windowed, std::nullopt, true, WindowPlacement{700, 500, WindowPosition{10, 20}, true}},
      {kPlaced, std::nullopt, false, kPlaced},  // no option takes full screen away
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startPlacement(c.kept, c.scale, c.fullscreen), c.expected);
  }
}

class WindowSettingsFile : public ::testing::Test {
 protected:
  fs::path file() const { return folder_.root() / "config/wtp1/window"; }
  void write(const std::string& text) const { writeText(file(), text); }
  std::optional<WindowPlacement> load() {
    // Emptied first, so that warningLines() counts the latest load alone when one test loads
    // several times.
    warnings_.str("");
    return loadWindowPlacement(file(), warnings_);
  }
  // Every warning is one line.
  int warningLines() const {
    const std::string text = warnings_.str();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }

  test::TempFolder folder_{"wtp1-window-settings"};
  std::ostringstream warnings_;
};

TEST_F(WindowSettingsFile, NoFileIsTheFirstRunAndSaysNothing) {
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_EQ(warnings_.str(), "");
}

TEST_F(WindowSettingsFile, ASavedPlacementComesBackAndReplacesTheOldOne) {
  // A valid placement that differs from kPlaced, so a save that changed nothing would be caught by
  // the load.
  write("size 100 100\nfullscreen no\n");
  saveWindowPlacement(file(), kPlaced, warnings_);
  EXPECT_EQ(load(), kPlaced);
  EXPECT_EQ(warnings_.str(), "");
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(file().parent_path())) left.push_back(entry);
  EXPECT_EQ(left, std::vector<fs::path>{file()}) << "no temporary file stays behind";
}

TEST_F(WindowSettingsFile, TheSaveWritesThroughNoLinkBesideTheFile) {
  // Where the save once wrote its temporary file: a name anyone could foresee.
  const fs::path foreseen = fs::path(file()) += ".tmp" + std::to_string(::getpid());
  const fs::path outside = folder_.root() / "outside";
  writeText(outside, "not the game's");
  fs::create_directories(file().parent_path());
  // The save runs in this same process, so the link carries the very pid such a name would have.
  // Writing through it would overwrite the outside file, whose text is compared at the end.
  fs::create_symlink(outside, foreseen);
  saveWindowPlacement(file(), kPlaced, warnings_);
  EXPECT_EQ(load(), kPlaced);
  EXPECT_EQ(readText(outside), "not the game's");
}

TEST_F(WindowSettingsFile, ADamagedFileIsIgnoredWithOneLine) {
  // Far longer than the 300 bytes allowed to the whole warning below, so quoting the line in full
  // would fail the test.
  const std::string tooLong(5000, '#');
  // A line that would retitle and clear the terminal if it were echoed as it is.
  const std::string escapes = "\x1B]0;owned\x07\x1B[2J";
  for (const std::string& text :
       {std::string("size 960 720\nfullscreen maybe\n"), std::string("\x89PNG\r\n\x1a\n"),
        tooLong + "\n", "size 960 720\n" + escapes + "\n"}) {
    write(text);
    EXPECT_EQ(load(), std::nullopt) << text.substr(0, 30);
    EXPECT_EQ(warningLines(), 1) << warnings_.str();
    // The path is compared in its echoed form, since that is how the warning prints it.
    EXPECT_NE(warnings_.str().find(platform::echoedPath(file().string())), std::string::npos)
        << warnings_.str();
    EXPECT_EQ(warnings_.str().find('\x1B'), std::string::npos) << "a control byte echoed";
    EXPECT_LT(warnings_.str().size(), 300u) << "echoed whole";
  }
}

TEST_F(WindowSettingsFile, AFolderOrAPipeInItsPlaceIsIgnoredWithoutWaiting) {
  fs::create_directories(file());
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_EQ(warningLines(), 1);
  // The folder is empty, so fs::remove can take it away; mkfifo fails if the name is still in use.
  fs::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);  // reading it would wait for a writer forever
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_EQ(warningLines(), 1);
}

TEST_F(WindowSettingsFile, AFolderThatCannotBeWrittenCostsOneLineAndNoSave) {
  fs::create_directories(file().parent_path().parent_path());
  // A regular file where a folder is needed stops the save for root as well, which permission bits
  // would not do.
  writeText(file().parent_path(), "a file where the folder should be");
  saveWindowPlacement(file(), kPlaced, warnings_);
  EXPECT_EQ(warningLines(), 1) << warnings_.str();
}

// SDL's dummy video driver, whose one display is 1024x768, stands in for a desktop.
class DummyVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SDL picks its video driver during this call, so the variable has to be set before it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  // The event only reports a move or a size; the window itself stays as it is. What the keeper
  // holds afterwards must therefore come from data1 and data2. SDL_PushEvent returns 0 for an
  // event that a filter dropped, hence the comparison with 1.
  static void pushWindowEvent(SDL_Window* window, SDL_WindowEventID what, int a, int b) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(what);
    event.window.windowID = SDL_GetWindowID(window);
    event.window.data1 = a;
    event.window.data2 = b;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
};

// What counts is whether part of the top edge lies on the 1024x768 display. At x -600 a 700 wide
// window still shows 100 pixels of it, and at y 760 the edge is 8 rows above the bottom, so both
// are kept. At y -40 much of the window would be visible but its top edge is not, so it is
// centred, as it is when no position was kept.
TEST_F(DummyVideo, AWindowOpensWhereItWasUnlessNoDisplayShowsItsTopEdge) {
  struct Case {
    std::optional<WindowPosition> kept;
    bool keptShown;
  } cases[] = {{WindowPosition{100, 50}, true},
               {WindowPosition{-600, 10}, true},
               {WindowPosition{2000, 50}, false},
               {WindowPosition{100, 760}, true},
               {WindowPosition{100, 800}, false},
               {WindowPosition{100, -40}, false},
               {std::nullopt, false}};
  for (const Case& c : cases) {
    const SDL_Point at = openingPosition(WindowPlacement{700, 500, c.kept, false});
    const SDL_Point expected = c.keptShown ? SDL_Point{c.kept->x, c.kept->y}
                                           : SDL_Point{static_cast<int>(SDL_WINDOWPOS_CENTERED),
                                                       static_cast<int>(SDL_WINDOWPOS_CENTERED)};
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
  }
}

// Each side is cut on its own, without keeping the proportions: 2000x500 opens as 1024x500.
TEST_F(DummyVideo, AKeptSizeOpensWithinTheDisplay) {
  struct Case {
    int width, height;
    SDL_Point opened;
  } cases[] = {{960, 720, {960, 720}},
               {3840, 2880, {1024, 768}},
               {16384, 16384, {1024, 768}},
               {2000, 500, {1024, 500}}};
  for (const Case& c : cases) {
    const SDL_Point size = openingSize(WindowPlacement{c.width, c.height, std::nullopt, false});
    EXPECT_EQ(size.x, c.opened.x) << c.width << "x" << c.height;
    EXPECT_EQ(size.y, c.opened.y) << c.width << "x" << c.height;
  }
}

TEST_F(DummyVideo, TheKeeperFollowsTheWindowOnlyOutsideFullScreen) {
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, 640, 480, SDL_WINDOW_RESIZABLE);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Window* other = SDL_CreateWindow("other", 0, 0, 320, 240, 0);
  {
    // The keeper asks this callback whether the window is full screen. The callback uses the
    // window, so the enclosing block ends the keeper's life before the window is destroyed.
    const PlacementKeeper keeper(window, WindowPlacement{640, 480, std::nullopt, false}, [window] {
      return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    });
    pushWindowEvent(window, SDL_WINDOWEVENT_MOVED, 30, 40);
    pushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    pushWindowEvent(other, SDL_WINDOWEVENT_MOVED, 1, 2);  // another window's move is not ours
    EXPECT_EQ(keeper.current(), (WindowPlacement{800, 600, WindowPosition{30, 40}, false}));

    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    pushWindowEvent(window, SDL_WINDOWEVENT_MOVED, 0, 0);
    pushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768);
    // The move to 0,0 and the size 1024x768 belong to full screen and must not replace the
    // windowed values; only the flag changes.
    EXPECT_EQ(keeper.current(), (WindowPlacement{800, 600, WindowPosition{30, 40}, true}))
        << "the size the window goes back to";

    SDL_SetWindowFullscreen(window, 0);
    pushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 10, 20000);
    // The width 10 is raised to 64 and the height 20000 lowered to 16384, while the position from
    // before full screen is still there.
    EXPECT_EQ(keeper.current(), (WindowPlacement{64, 16384, WindowPosition{30, 40}, false}))
        << "kept within what the file may hold";
  }
  // The events pushed by hand carry the ids of windows about to be destroyed, so none is left in
  // the queue.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_DestroyWindow(other);
  SDL_DestroyWindow(window);
}

TEST_F(DummyVideo, TheWindowOpensInTheKeptFullScreenAndAltEnterLeavesIt) {
  test::TempFolder folder("wtp1-placed");
  platform::PcConfig config;
  config.dos.drives['C'] = folder.root();
  config.dos.gameFolder = folder.root();
  config.dos.saveFolder = folder.root() / "save";
  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  platform::Pc pc(clock, config, audio);
  WindowHost window(pc, WindowPlacement{700, 500, WindowPosition{30, 40}, true});
  // The window gets its turn to read events while the machine waits, so without this the key below
  // would go unnoticed.
  pc.machine.setHost(&window);
  EXPECT_EQ(window.placement(), (WindowPlacement{700, 500, WindowPosition{30, 40}, true}));

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  // Only the scan code and the modifier are filled in, so the shortcut has to be recognised from
  // these two and not from the key symbol.
  key.key.keysym.scancode = SDL_SCANCODE_RETURN;
  key.key.keysym.mod = KMOD_LALT;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  pc.machine.waitUntil(2 * platform::kPitPerTick);
  EXPECT_FALSE(window.placement().fullscreen);
  // The window is declared after the PC and so destroyed first; the machine must not keep a
  // pointer to it.
  pc.machine.setHost(nullptr);
}

// The real executable in the window on the dummy driver, ended as a desktop ends it (SIGTERM
// becomes SDL's quit): a damaged file costs one line and is replaced by a good one.
TEST(WindowSettingsRun, ADamagedFileIsReportedOnceAndTheRunsEndReplacesIt) {
  test::TempFolder folder("wtp1-window-run");
  const fs::path file = folder.root() / "config/wtp1/window";
  writeText(file, "size 960 720\nfullscreen perhaps\n");
  const fs::path err = folder.root() / "err.txt";
  // The program runs in the background with its errors going to err.txt. The loop looks for the
  // warning up to 100 times, 0.1 s apart, so it gives up after about 10 s, and a further 0.5 s
  // passes before the signal. The final wait makes the program's exit status that of the whole
  // command; a program killed by SIGTERM itself would give 143 (128 + 15) instead of 0.
  const std::string command = "cd " + folder.root().string() +
                              " && (XDG_CONFIG_HOME=" + (folder.root() / "config").string() +
                              " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + WTP1_GAME_DIR +
                              "/wtp1 --scale 2 --save-dir save 2> " + err.string() +
                              " & pid=$!; for i in $(seq 100); do grep -q ignored " + err.string() +
                              " && break; sleep 0.1; done; sleep 0.5; kill -TERM $pid; wait $pid)";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << readText(err);
  EXPECT_EQ(WEXITSTATUS(status), 0) << readText(err);
  const std::string warnings = readText(err);
  // The whole error output is counted, so an unrelated message would fail this as well as a
  // repeated warning.
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
  EXPECT_NE(warnings.find(platform::echoedPath(file.string()) + " ignored"), std::string::npos)
      << warnings;
  std::string why;
  const auto kept = parseWindowPlacement(readText(file), why);
  ASSERT_TRUE(kept) << why;
  // 640x480 is twice 320x240, from --scale 2. The damaged file said 960x720, so this size shows
  // that the file was rewritten and that its readable first line was not taken over.
  EXPECT_EQ(kept->width, 640);
  EXPECT_EQ(kept->height, 480);
  EXPECT_FALSE(kept->fullscreen);
}

}  // namespace
}  // namespace wtp1::host

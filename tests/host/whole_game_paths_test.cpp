// Whole runs through the real executable along the other ways through the game's screens: the
// preview and set-up pages, the in-game menu, Esc and closing the window screen by screen, a
// result without a place, the PC speaker, a start outside the game folder, and damaged or
// unwritable hiscore files and damaged animations.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "flow/random.hpp"
#include "host/png_support.hpp"
#include "host/whole_game_support.hpp"
#include "main/shuffle.hpp"

namespace wtp1::host {
namespace {

namespace fs = std::filesystem;

// Places a player has stored: line 1 belongs to no block, 97 and 98 are variant B with 9 pieces.
const std::map<int, std::pair<std::string, int>> kStoredPlaces = {
    {1, {"Kopf", 1}}, {97, {"Anna", 75}}, {98, {"Bert", 80}}};

// The stored places as the game writes them.
std::vector<std::string> storedPlaceLines() {
  std::vector<std::string> lines;
  std::string text = hiscoreFile(kStoredPlaces);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

int secondsOf(const std::string& clock) {
  return std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3, 2));
}

std::string previewOfFirst() {
  return toSelection() + "key V\nwait 3\nkey 1\nwait 3\nkey Enter\nwait 30\n";
}

std::string solvedA9Game() {
  return toA9Game() + solveVariantA() + "wait 20\n";
}

std::string toNameEntry() {
  return solvedA9Game() + "key Enter\nwait 60\n";
}

std::string toHiscoreList() {
  return toNameEntry() + "type Tester\nwait 3\nkey Enter\nwait 30\n";
}

TEST_F(WholeGameTest, PreviewAndSetUpPageLeadBackToTheSelectionOrIntoAGame) {
  const std::string newPuzzleOnPreview = "key Enter\nwait 40\n";  // the middle item at first
  const std::string einstellung = keys("Down", 10) + "key Enter\nwait 10\n";      // the bottom one
  const std::string newPuzzleOnSetUp = keys("Down", 4) + "key Enter\nwait 40\n";  // the last
  const std::string previewAgain = "key 1\nwait 3\nkey Enter\nwait 30\n";
  const std::string script = previewOfFirst() + "snap preview\n" + newPuzzleOnPreview +
                             "snap fromPreview\n" + previewAgain + einstellung + "snap setUp\n" +
                             newPuzzleOnSetUp + "snap fromSetUp\n" + previewAgain + einstellung +
                             nineAndStart() + "wait 10\nsnap play\nkey Esc\nwait 200\n";
  ASSERT_EQ(play(script), 0) << output();

  // The menu keeps the character set the selection list left: 14 rows.
  const test::IndexedPng preview = capture("preview");
  const std::uint8_t c = menuColour(preview);
  EXPECT_EQ(screenText(preview, 208, 84, 11, {c}, 14), "WTP beenden");
  EXPECT_EQ(screenText(preview, 208, 104, 12, {c}, 14), "Neues Puzzle");
  EXPECT_EQ(screenText(preview, 208, 124, 11, {c}, 14), "Einstellung");
  // Back in the selection, with the menu line's choice as it was.
  EXPECT_TRUE(selectionHighlights(capture("fromPreview"), 12, "Vorschau"));
  const test::IndexedPng setUp = capture("setUp");
  EXPECT_EQ(screenText(setUp, 16, 22, 10, {menuColour(setUp)}, 14), "Das Puzzle");
  EXPECT_EQ(screenText(setUp, 200, 142, 11, {menuColour(setUp)}, 14), "Spielbeginn");
  EXPECT_TRUE(selectionHighlights(capture("fromSetUp"), 12, "Vorschau"));
  EXPECT_TRUE(statusBoxDrawn(capture("play")));
}

// The home numbers of the seed's variant A game with 9 pieces, slot by slot.
std::string homeNumbersOfTheSeedsGame() {
  game::Random random(kSeed);
  std::array<std::int16_t, game::kMaxPieces> perm{};
  game::ShuffleTiles(9, perm, random);
  std::string numbers;
  for (int slot = 0; slot < 9; ++slot) numbers += static_cast<char>('1' + perm[slot]);
  return numbers;
}

// The number help's digit in each slot, in the colour of the corner marks.
std::string homeNumbersShown(const test::IndexedPng& p) {
  std::string numbers;
  for (int slot = 0; slot < 9; ++slot) {
    numbers += screenText(p, 4 + (slot % 3) * 104 + 8, 10 + (slot / 3) * 60 + 3, 1, {p.at(4, 10)});
  }
  return numbers;
}

TEST_F(WholeGameTest, BackFromTheInGameMenuTheSameGameGoesOnWithItsClock) {
  const std::string script =
      toA9Game() + "wait 300\nsnap clockBefore\nkey Shift+H\nwait 5\nsnap tilesBefore\n" +
      "key F1\nwait 40\nsnap menu\nkey Enter\nwait 3\nsnap tilesAfter\n" +  // Zurück
      "key Space\nwait 3\nsnap clockAfter\n" + solveVariantA() + enterNameAndLeave("Tester");
  ASSERT_EQ(play(script), 0) << output();

  const test::IndexedPng menu = capture("menu");
  EXPECT_EQ(screenText(menu, 208, 104, 6, {menuColour(menu)}), "Zurück");
  EXPECT_EQ(homeNumbersShown(capture("tilesBefore")), homeNumbersOfTheSeedsGame());
  EXPECT_EQ(homeNumbersShown(capture("tilesAfter")), homeNumbersOfTheSeedsGame());
  const std::string before = clockShown(capture("clockBefore"));
  const std::string after = clockShown(capture("clockAfter"));
  ASSERT_EQ(before.size(), 5u) << before;
  ASSERT_EQ(after.size(), 5u) << after;
  // 300 ticks of play, then 40 in the menu, where the clock runs on: 16 ticks a clock second.
  EXPECT_GE(secondsOf(before), 300 / 16) << before;
  EXPECT_GE(secondsOf(after), secondsOf(before) + 40 / 16) << before << " then " << after;
  // The moves worked out for the tiles of the start solve the game.
  const std::vector<std::string> lines = hiscoreLines();
  ASSERT_EQ(lines.size(), 176u);
  ASSERT_EQ(lines[8].rfind("\"Tester\",", 0), 0u) << lines[8];
  EXPECT_GE(std::stoi(lines[8].substr(9)), secondsOf(after));
}

TEST_F(WholeGameTest, TheOtherItemsOfTheInGameMenuLeaveTheGameWithoutAResult) {
  struct Case {
    const char* item;
    std::string turn;  // the drum brought round to the item
    bool backInSelection;
  };
  for (const Case& c :
       {Case{"Neues Puzzle", keys("Down", 10), true}, Case{"WTP beenden", keys("Up", 10), false}}) {
    SCOPED_TRACE(c.item);
    fs::remove_all(dir_ / "caps");
    writeText(save() / "hitliste.dat", hiscoreFile(kStoredPlaces));
    const std::string script = toA9Game() + "wait 20\nkey F1\nwait 10\n" + c.turn +
                               "snap turned\nkey Enter\nwait 100\nsnap after\nkey Esc\nwait 200\n";
    ASSERT_EQ(play(script), 0) << output();
    const test::IndexedPng turned = capture("turned");
    const std::string item = c.item;
    EXPECT_EQ(screenText(turned, 208, 104, static_cast<int>(item.size()), {menuColour(turned)}),
              item);
    ASSERT_EQ(captured("after"), c.backInSelection);
    if (c.backInSelection) {
      EXPECT_TRUE(selectionHighlights(capture("after"), 84, "Puzzle"));
    }
    EXPECT_EQ(hiscoreLines(), storedPlaceLines());
  }
}

// Ctrl+D, Ctrl+E, Ctrl+J, Ctrl+Enter and Ctrl+6 type the codes that the play loop reads as
// solved, time over, quit and continue. In play they are no keys: the same game goes on with its
// tiles and clock, and the Enter and name typed after them are play keys, no name entry.
TEST_F(WholeGameTest, ControlKeysWithTheFlowCodesNeitherEndNorFakeNorLeaveAGame) {
  for (const char* key : {"Ctrl+D", "Ctrl+E", "Ctrl+J", "Ctrl+Enter", "Ctrl+6"}) {
    SCOPED_TRACE(key);
    fs::remove_all(dir_ / "caps");
    writeText(save() / "hitliste.dat", hiscoreFile(kStoredPlaces));
    const std::string script = toA9Game() + "wait 100\nsnap clockBefore\nkey " + key +
                               "\nwait 40\nkey Shift+H\nwait 5\nsnap tilesAfter\nkey Space\n"
                               "wait 3\nsnap clockAfter\nkey Enter\nwait 60\ntype Cheat\nwait 3\n"
                               "key Enter\nwait 30\nkey Esc\nwait 200\n";
    ASSERT_EQ(play(script), 0) << output();
    ASSERT_TRUE(captured("tilesAfter")) << "the program went on";
    EXPECT_EQ(homeNumbersShown(capture("tilesAfter")), homeNumbersOfTheSeedsGame());
    const std::string before = clockShown(capture("clockBefore"));
    const std::string after = clockShown(capture("clockAfter"));
    ASSERT_EQ(before.size(), 5u) << before;
    ASSERT_EQ(after.size(), 5u) << after;
    EXPECT_GE(secondsOf(after), secondsOf(before) + 40 / 16) << before << " then " << after;
    EXPECT_EQ(hiscoreLines(), storedPlaceLines()) << "no result";
  }
}

// "Neues Puzzle" in the in-game menu ends the game with the collapse of the page on display, the
// menu's page 0, whichever page the puzzle's last frame went to: F1 one frame later or earlier.
TEST_F(WholeGameTest, TheCollapseAfterTheInGameMenuIsSeen) {
  for (const int frames : {20, 21, 22, 23}) {
    SCOPED_TRACE(::testing::Message() << "F1 after " << frames << " frames");
    fs::remove_all(dir_ / "caps");
    const std::string script = toA9Game() + "wait " + std::to_string(frames) +
                               "\nkey F1\nwait 10\n" + keys("Down", 10) +
                               "snap menu\nkey Enter\nwait 5\nsnap collapse\n"
                               "wait 100\nkey Esc\nwait 200\n";
    ASSERT_EQ(play(script), 0) << output();
    const test::IndexedPng menu = capture("menu");
    const test::IndexedPng collapse = capture("collapse");
    ASSERT_EQ(screenText(menu, 208, 104, 12, {menuColour(menu)}), "Neues Puzzle");
    const auto inked = [](const test::IndexedPng& p, int x0, int y0, int x1, int y1) {
      int n = 0;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += p.at(x, y) != 0 ? 1 : 0;
      return n;
    };
    // The menu's boxes stand on black; the collapse shows the animation's top rows, stretched
    // over the whole width below a black band that grows from the top.
    ASSERT_EQ(inked(menu, 0, 160, 319, 189), 0);
    EXPECT_EQ(inked(collapse, 0, 0, 319, 39), 0) << "the black band";
    EXPECT_GT(inked(collapse, 0, 160, 319, 189), 320) << "the picture stretched down";
  }
}

// A screen reached by a script, how to tell it on a capture, and what leaving the program there
// keeps.
struct Screen {
  const char* name;
  std::string script;
  std::function<bool(const test::IndexedPng&)> shown;
  bool hiscoresLoaded;  // so the exit saves them
  bool resultStored;    // the game's result is in the table by then
  bool closeCoveredElsewhere;
  std::string options = "";
  // What Esc marks on the menu line before the program ends, where it marks anything.
  std::function<bool(const test::IndexedPng&)> escapeMarked = nullptr;
};

bool clockRuns(const test::IndexedPng& p) {
  const std::string clock = clockShown(p);
  return clock.size() == 5 && clock[2] == ':' &&
         std::all_of(clock.begin(), clock.end(),
                     [](char c) { return c == ':' || std::isdigit(c); });
}

bool cornerMarksDrawn(const test::IndexedPng& p) {
  const std::uint8_t c = p.at(260, 165);
  for (int slot = 0; slot < 9; ++slot) {
    const int x = 4 + (slot % 3) * 104;
    const int y = 10 + (slot / 3) * 60;
    if (p.at(x, y) != c || p.at(x + 2, y) != c || p.at(x, y + 2) != c) return false;
  }
  return true;
}

std::vector<Screen> screens(const fs::path& manyFolders) {
  using P = const test::IndexedPng&;
  return {
      {"opening sequence", "wait 50\n",
       [](P p) { return screenText(p, 16, 12, 5, {249}) == "Wimmo"; }, false, false, false},
      // The hot key's mark runs through the B.
      {"title", "wait 200\n", [](P p) { return screenText(p, 160, 165, 5, {241}) == "eginn"; },
       true, false, true, "", [](P p) { return screenText(p, 264, 165, 5, {249}) == "scape"; }},
      {"selection", toSelection(), [](P p) { return selectionHighlights(p, 12, "Vorschau"); }, true,
       false, true, "", [](P p) { return selectionHighlights(p, 260, "Escape"); }},
      {"help page", toSelection() + "key H\nwait 10\nkey 3\nwait 10\n",
       [](P p) { return screenText(p, 8, 179, 13, {252}) == "Seite 3 von 7"; }, true, false, false},
      {"search box", toSelection() + "key S\nwait 3\n",
       [](P p) {
         return screenText(p, 260, 5, 5, {250}) == "Suche" &&
                screenText(p, 12, 5, 4, {249}) == "Z:\\F";
       },
       true, false, false, "--drive Z=" + manyFolders.string(),
       [](P p) { return selectionHighlights(p, 260, "Escape"); }},
      {"preview", previewOfFirst(),
       [](P p) { return screenText(p, 208, 104, 12, {menuColour(p)}, 14) == "Neues Puzzle"; }, true,
       false, false},
      {"set-up page", toSetUpPage(),
       [](P p) { return screenText(p, 200, 142, 11, {menuColour(p)}, 14) == "Spielbeginn"; }, true,
       false, false},
      {"play", toA9Game() + "wait 20\n", [](P p) { return clockRuns(p) && cornerMarksDrawn(p); },
       true, false, true},
      {"pause", toA9Game() + "key Shift+P\nwait 10\n",
       [](P p) { return screenText(p, 264, 167, 5, {p.at(260, 165)}) == "PAUSE"; }, true, false,
       false},
      {"in-game menu", toA9Game() + "key F1\nwait 10\n",
       [](P p) { return screenText(p, 208, 104, 6, {menuColour(p)}) == "Zurück"; }, true, false,
       false},
      {"solution", solvedA9Game(), [](P p) { return clockRuns(p) && !cornerMarksDrawn(p); }, true,
       false, false},
      {"name entry", toNameEntry(),
       [](P p) { return screenText(p, 16, 174, 10, {241}) == "Dein Name:"; }, true, false, false},
      {"hiscore list", toHiscoreList(),
       [](P p) {
         return screenText(p, 72, 35, 6, {244, 252}) == "Tester";
       },
       true, true, false},
  };
}

// Enough folders that walking them takes the search several ticks of the virtual clock.
fs::path makeManyFolders(const fs::path& root) {
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 20; ++j)
      fs::create_directories(root / ("F" + std::to_string(i)) / ("G" + std::to_string(j)));
  return root;
}

class LeavingTest : public WholeGameTest {
 protected:
  // Leaves on the screen with `how`; the program must end there and keep what was stored.
  void leave(const Screen& screen, const std::string& how) {
    SCOPED_TRACE(screen.name);
    fs::remove_all(dir_ / "caps");
    // Written with bare line feeds, which the game reads but never writes.
    const std::string stored = hiscoreFile(kStoredPlaces, "\n");
    writeText(save() / "hitliste.dat", stored);
    const std::string script = screen.script + "snap before\n" + how +
                               "\nwait 5\nsnap leaving\nwait 95\nsnap after\nwait 100\n";
    EXPECT_EQ(play(script, screen.options), 0) << output();
    EXPECT_TRUE(screen.shown(capture("before"))) << "the script did not reach the screen";
    // After a close the host runs no more of the script; after Esc the program must be gone.
    EXPECT_FALSE(captured("after")) << "the program went on";
    if (how == "key Esc" && screen.escapeMarked) {
      EXPECT_FALSE(screen.escapeMarked(capture("before")));
      EXPECT_TRUE(screen.escapeMarked(capture("leaving")));
    }
    if (!screen.hiscoresLoaded) {
      EXPECT_EQ(readText(save() / "hitliste.dat"), stored);
      return;
    }
    std::vector<std::string> expected = storedPlaceLines();
    if (screen.resultStored) {
      const std::vector<std::string> lines = hiscoreLines();
      ASSERT_EQ(lines.size(), 176u);
      EXPECT_EQ(lines[8].rfind("\"Tester\",", 0), 0u) << lines[8];
      expected[8] = lines[8];
    }
    EXPECT_EQ(hiscoreLines(), expected);
  }
};

TEST_F(LeavingTest, EscOnEachScreenEndsTheProgramWithTheHiscoresSaved) {
  for (const Screen& screen : screens(makeManyFolders(dir_ / "many"))) leave(screen, "key Esc");
}

TEST_F(LeavingTest, ClosingTheWindowOnEachScreenEndsTheNormalWay) {
  for (const Screen& screen : screens(makeManyFolders(dir_ / "many"))) {
    if (!screen.closeCoveredElsewhere) leave(screen, "quit");
  }
}

TEST_F(WholeGameTest, AResultSlowerThanAllEightPlacesIsToldSoAndLeavesTheFileAlone) {
  std::map<int, std::pair<std::string, int>> places = kStoredPlaces;
  const std::vector<std::string> names = {"Eins",    "Zwei",  "Drei",   "Vier",
                                          "F\x81nf", "Sechs", "Sieben", "Acht"};
  for (int rank = 1; rank <= 8; ++rank) places[8 + rank] = {names[rank - 1], rank};
  const std::string stored = hiscoreFile(places);
  writeText(save() / "hitliste.dat", stored);
  // Some play first, so that the game takes longer than the eight places.
  const std::string script = toA9Game() + "wait 200\n" + solveVariantA() +
                             "wait 20\nkey Enter\nwait 60\nsnap name\ntype Tester\nwait 3\n"
                             "key Enter\nwait 30\nsnap list\nkey Space\nwait 60\nsnap select\n"
                             "key Esc\nwait 200\n";
  ASSERT_EQ(play(script), 0) << output();

  // The name is asked for all the same.
  EXPECT_EQ(screenText(capture("name"), 16, 174, 10, {241}), "Dein Name:");
  const test::IndexedPng list = capture("list");
  EXPECT_EQ(screenText(list, 16, 174, 13, {241, 244, 252}), "Leider wieder");
  EXPECT_EQ(screenText(list, 72, 35, 4, {252}), "Eins");
  EXPECT_EQ(screenText(list, 72, 147, 4, {244}), "Acht");
  EXPECT_TRUE(selectionHighlights(capture("select"), 84, "Puzzle"));
  EXPECT_EQ(readText(save() / "hitliste.dat"), stored);
  EXPECT_FALSE(fs::exists(save() / "hitliste.bak"));
}

// --- sound ------------------------------------------------------------------------------

constexpr int kSamplesPerTick = 607;  // 11,048 samples a second, 18.2 ticks
constexpr std::size_t kWavHeader = 44;

std::string samplesOf(const fs::path& wav) {
  return readText(wav).substr(kWavHeader);
}

// Where the sound of the file begins in the recording, in ticks: found by a loud stretch of it.
std::optional<double> tickOfSound(const std::string& recording, const char* file) {
  const std::string sound = samplesOf(fs::path(WTP1_GAME_DIR) / file);
  constexpr std::size_t kStretch = 512;
  std::size_t loud = sound.size() / 4;
  while (loud + kStretch < sound.size() &&
         std::abs(static_cast<std::uint8_t>(sound[loud]) - 128) < 32) {
    ++loud;
  }
  if (loud + kStretch >= sound.size()) return std::nullopt;
  const std::size_t at = recording.find(sound.substr(loud, kStretch));
  if (at == std::string::npos || at < loud) return std::nullopt;
  return static_cast<double>(at - loud) / kSamplesPerTick;
}

struct Tone {
  double startTick = 0;
  double hertz = 0;
};

// The first square wave of the speaker from the tick on: where it starts and its frequency,
// from its rising edges.
std::optional<Tone> speakerTone(const std::string& recording, int fromTick) {
  std::vector<std::size_t> risingEdges;
  std::size_t quiet = 0;
  for (auto i = static_cast<std::size_t>(fromTick * kSamplesPerTick); i < recording.size(); ++i) {
    const auto sample = static_cast<std::uint8_t>(recording[i]);
    const auto before = static_cast<std::uint8_t>(recording[i - 1]);
    if (before <= 128 && sample > 128) risingEdges.push_back(i);
    quiet = sample == 128 ? quiet + 1 : 0;
    if (!risingEdges.empty() && quiet > 200) break;
  }
  if (risingEdges.size() < 3) return std::nullopt;
  const double period = static_cast<double>(risingEdges.back() - risingEdges.front()) /
                        static_cast<double>(risingEdges.size() - 1);
  return Tone{static_cast<double>(risingEdges.front()) / kSamplesPerTick, 11048.0 / period};
}

TEST_F(WholeGameTest, WithoutTheCardTheSpeakerBeepsWhereTheCardPlaysTheSoundFiles) {
  // "B" on the title at tick 200 (effect 1), Esc on the selection at tick 240 (effect 9).
  const std::string script = toSelection() + "key Esc\nwait 200\n";
  struct Effect {
    int tick;
    const char* file;
    double speakerHertz;
  };
  const std::vector<Effect> effects = {{200, "bloop.wav", 200}, {240, "goodbye.wav", 1000}};
  for (const bool card : {true, false}) {
    SCOPED_TRACE(card ? "with the card" : "the speaker only");
    const fs::path wav = dir_ / "sound.wav";
    ASSERT_EQ(play(script, "--audio-out " + wav.string() + (card ? "" : " --no-soundblaster")), 0)
        << output();
    const std::string recording = samplesOf(wav);
    for (const Effect& e : effects) {
      SCOPED_TRACE(e.file);
      const std::optional<double> soundAt = tickOfSound(recording, e.file);
      if (card) {
        ASSERT_TRUE(soundAt.has_value());
        EXPECT_NEAR(*soundAt, e.tick + 2, 2);
      } else {
        EXPECT_FALSE(soundAt.has_value());
        const std::optional<Tone> tone = speakerTone(recording, e.tick);
        ASSERT_TRUE(tone.has_value());
        EXPECT_NEAR(tone->startTick, e.tick + 2, 2);
        EXPECT_NEAR(tone->hertz, e.speakerHertz, e.speakerHertz / 10);
      }
    }
  }
}

// --- the start folder ---------------------------------------------------------------------

TEST_F(WholeGameTest, StartedOutsideItsFolderTheGameFindsItAndRuns) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere / "SUB");
  struct Case {
    const char* what;
    std::string options;
  };
  const std::vector<Case> cases = {
      {"on another drive", "--drive D=" + elsewhere.string() + " --start 'D:\\SUB'"},
      {"in a folder of its own drive", "--start 'C:\\ANIM'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "caps");
    fs::remove_all(save());
    const std::string script =
        "wait 10\nsnap search\nwait 220\nkey B\nwait 40\nsnap select\n"
        "key Esc\nwait 200\n";
    ASSERT_EQ(play(script, c.options), 0) << output();
    EXPECT_NE(readText(dir_ / "caps/search.txt")
                  .find("║ Suche und wechsele in zugehöriges Verzeichnis. ║"),
              std::string::npos);
    EXPECT_EQ(screenText(capture("select"), 12, 5, 7, {249}), "C:\\ANIM");
    // The hiscores went where the game's own files go, not into the folder it started in.
    EXPECT_EQ(hiscoreLines().size(), 176u);
    EXPECT_FALSE(fs::exists(elsewhere / "SUB" / "hitliste.dat"));
    EXPECT_FALSE(fs::exists(fs::path(WTP1_GAME_DIR) / "ANIM" / "hitliste.dat"));
  }
}

// A host folder with a dot and one with an umlaut, an animation named with one: the selection
// shows the names in code page 437, and the menus the file's own name.
TEST_F(WholeGameTest, FolderAndFileNamesShowTheirUmlautsAndDots) {
  const fs::path folder = dir_ / "drive" / "my.d" / "\303\204pfel";
  fs::create_directories(folder);
  fs::copy_file(fs::path(WTP1_GAME_DIR) / "ANIM" / "UHR.FLI", folder / "\303\274ber.fli");
  const std::string script = toSelection() + "snap select\nkey 1\nwait 3\nkey Enter\nwait 30\n" +
                             "snap preview\n" + keys("Down", 10) +
                             "key Enter\nwait 30\nsnap setUp\nkey Esc\nwait 200\n";
  ASSERT_EQ(play(script, "--drive D=" + (dir_ / "drive").string()), 0) << output();
  const test::IndexedPng select = capture("select");
  EXPECT_EQ(screenText(select, 12, 5, 13, {249}), "D:\\MY.D\\\303\204PFEL");
  EXPECT_EQ(screenText(select, 24, 31, 6, {252}, 14), "1 \303\234BER");
  const test::IndexedPng preview = capture("preview");
  EXPECT_EQ(screenText(preview, 192, 54, 9, {menuColour(preview)}, 14), "\303\234BER     ");
  const test::IndexedPng setUp = capture("setUp");
  EXPECT_EQ(screenText(setUp, 104, 22, 4, {menuColour(setUp)}, 14), "\303\234BER");
}

// --- damaged and unwritable hiscore files --------------------------------------------------

std::string garbage(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 12345;
  for (char& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The lines of a file's text as getline gives them (each keeps its CR).
std::vector<std::string> hiscoreLinesOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string firstLines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int line = 0; line < count; ++line) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

TEST_F(WholeGameTest, ADamagedHiscoreFileIsKeptAsBackupAndTheGameGoesOn) {
  const std::string stored = hiscoreFile(kStoredPlaces);
  std::string badTime = stored;
  badTime.replace(badTime.find("\"Anna\",75"), 9, "\"Anna\",7x");
  struct Case {
    const char* what;
    std::string file;
    bool othersKept;  // a whole file loses only the place it cannot show
  };
  const std::vector<Case> cases = {
      {"garbage", garbage(3000), false},
      {"cut after 100 lines", firstLines(stored, 100), false},
      {"a time that is no number", badTime, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(save());
    writeText(save() / "hitliste.dat", c.file);
    ASSERT_EQ(play(toSelection() + "snap select\nkey Esc\nwait 200\n"), 0) << output();
    EXPECT_TRUE(selectionHighlights(capture("select"), 12, "Vorschau"));
    EXPECT_EQ(readText(save() / "hitliste.bak"), c.file);
    const std::vector<std::string> lines = hiscoreLines();
    ASSERT_EQ(lines.size(), 176u);
    std::multiset<std::string> expected;
    for (std::string& line : hiscoreLinesOf(stored)) {
      if (c.othersKept && line.rfind("\"Anna\",", 0) != 0) expected.insert(line);
    }
    std::multiset<std::string> places;
    for (const std::string& line : lines) {
      if (line != kEmptyPlaceLine) places.insert(line);
    }
    std::erase_if(expected, [](const std::string& line) { return line == kEmptyPlaceLine; });
    EXPECT_EQ(places, expected);
  }
}

class SaveFailureTest : public WholeGameTest {
 protected:
  // Esc on the selection: the save fails, the dialog comes, "N" tries again, another key gives
  // up, and the program ends.
  void expectTheRetryDialog() {
    const std::string script = toSelection() +
                               "key Esc\nwait 80\nsnap dialog\nkey N\nwait 60\nsnap again\n"
                               "key Space\nwait 100\nsnap after\n";
    ASSERT_EQ(play(script), 0) << output();
    for (const char* name : {"dialog", "again"}) {
      SCOPED_TRACE(name);
      const test::IndexedPng dialog = capture(name);
      EXPECT_EQ(screenText(dialog, 8, 136, 37, {249}), " Das eingestellte Laufwerk ist NICHT ");
      EXPECT_EQ(screenText(dialog, 8, 152, 37, {249}), " zum Speichern der Hitliste bereit!  ");
      EXPECT_EQ(screenText(dialog, 8, 168, 37, {249}), "   (N)euversuch  /  andere Taste     ");
    }
    EXPECT_FALSE(captured("after"));
  }
};

TEST_F(SaveFailureTest, AReadOnlySaveFolderKeepsTheStoredFile) {
  const std::string stored = hiscoreFile(kStoredPlaces);
  writeText(save() / "hitliste.dat", stored);
  fs::permissions(save(), fs::perms::owner_read | fs::perms::owner_exec);
  if (std::ofstream(save() / "probe").good()) {
    fs::remove(save() / "probe");
    GTEST_SKIP() << "the folder stays writable for this user (root): nothing to refuse the save";
  }
  expectTheRetryDialog();
  EXPECT_EQ(readText(save() / "hitliste.dat"), stored);
  EXPECT_EQ(std::distance(fs::directory_iterator(save()), fs::directory_iterator()), 1);
}

TEST_F(SaveFailureTest, AReadOnlyHiscoreFileIsNotReplaced) {
  const std::string stored = hiscoreFile(kStoredPlaces);
  writeText(save() / "hitliste.dat", stored);
  fs::permissions(save() / "hitliste.dat",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  expectTheRetryDialog();
  EXPECT_EQ(readText(save() / "hitliste.dat"), stored);
  EXPECT_FALSE(fs::exists(save() / "hitliste.tmp"));
}

TEST_F(SaveFailureTest, ASaveFolderThatCannotBeMadeEndsAfterTheDialog) {
  writeText(dir_ / "a-file", "not a folder");
  saveDir_ = dir_ / "a-file" / "save";
  expectTheRetryDialog();
}

// What an older version, a crash or a hand left in the save folder: none of it stops the save
// at Esc (the dialog would wait for a key, and the capture after it would be made), and nothing
// a link leads to is written.
TEST_F(WholeGameTest, LeftoversInTheSaveFolderDoNotBlockTheSave) {
  const std::string stored = hiscoreFile(kStoredPlaces);
  struct Case {
    const char* what;
    std::function<void()> leave;
    bool damaged;
  };
  const fs::path outside = dir_ / "outside.txt";
  const std::vector<Case> cases = {
      {"a folder hitliste.tmp", [&] { fs::create_directories(save() / "hitliste.tmp"); }, false},
      {"a link hitliste.tmp", [&] { fs::create_symlink(outside, save() / "hitliste.tmp"); }, false},
      {"hitliste.dat a link to a file beside it",
       [&] {
         fs::rename(save() / "hitliste.dat", save() / "mine.dat");
         fs::create_symlink("mine.dat", save() / "hitliste.dat");
       },
       false},
      {"a link hitliste.bak beside a damaged hitliste.dat",
       [&] {
         writeText(save() / "hitliste.dat", firstLines(stored, 100));
         fs::create_symlink(outside, save() / "hitliste.bak");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(save());
    fs::remove_all(dir_ / "caps");
    writeText(outside, "keep me");
    writeText(save() / "hitliste.dat", stored);
    c.leave();
    ASSERT_EQ(play(toSelection() + "key Esc\nwait 80\nsnap after\nwait 100\n"), 0) << output();
    EXPECT_FALSE(captured("after")) << "the save dialog came";
    EXPECT_FALSE(fs::is_symlink(save() / "hitliste.dat"));
    EXPECT_EQ(hiscoreLines().size(), 176u);
    EXPECT_EQ(readText(outside), "keep me");
    if (c.damaged) {
      EXPECT_EQ(readText(save() / "hitliste.b01"), firstLines(stored, 100));
    }
  }
}

// --- damaged animations -------------------------------------------------------------------

std::uint32_t le32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  }
  return value;
}

void putLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// An animation folder of damaged files around a good one, made from the generated animations.
fs::path makeDamagedAnimations(const fs::path& folder) {
  const std::string good = readText(fs::path(WTP1_GAME_DIR) / "ANIM" / "ZUG.FLI");
  constexpr std::size_t kFirstFrame = 128;
  constexpr std::size_t kFirstChunk = 16;  // behind the frame header
  const std::size_t secondFrame = kFirstFrame + le32At(good, kFirstFrame);
  std::string unknownChunk = good;
  unknownChunk[kFirstFrame + kFirstChunk + 4] = 0x77;  // no chunk type the player knows
  std::string chunkPastFrame = good;
  putLe32(chunkPastFrame, secondFrame + kFirstChunk, 0x7FFFFFFF);
  writeText(folder / "BADCHUNK.FLI", unknownChunk);
  writeText(folder / "GARBAGE.FLI", garbage(4000));
  fs::copy_file(fs::path(WTP1_GAME_DIR) / "ANIM" / "UHR.FLI", folder / "GOOD.FLI");
  writeText(folder / "LATECHNK.FLI", chunkPastFrame);
  writeText(folder / "TRUNCATE.FLI", good.substr(0, kFirstFrame + (secondFrame - kFirstFrame) / 2));
  return folder;
}

std::string frameArea(const test::IndexedPng& p) {
  return std::string(p.pixels.begin() + 10 * 320, p.pixels.begin() + 190 * 320);
}

TEST_F(WholeGameTest, DamagedAnimationsShowTheirScreensAndTheGameGoesOnToAGoodOne) {
  const fs::path folder = makeDamagedAnimations(dir_ / "anim");
  struct Damaged {
    char number;
    const char* name;
    bool refusedBeforeItsPalette;
  };
  const std::vector<Damaged> damaged = {{'1', "BADCHUNK", true},
                                        {'2', "GARBAGE", true},
                                        {'4', "LATECHNK", false},
                                        {'5', "TRUNCATE", false}};
  std::string script = toSelection();
  for (const Damaged& d : damaged) {
    script += std::string("key ") + d.number + "\nwait 3\nkey Enter\nwait 30\nsnap preview" +
              d.number + "\nkey Enter\nwait 40\n";
  }
  // A game with a damaged one, left through the in-game menu, then a game with the good one.
  script += "key P\nwait 3\nkey 2\nwait 3\nkey Enter\nwait 30\n" + nineAndStart() +
            "wait 20\nsnap damagedGame\nkey F1\nwait 10\n" + keys("Down", 10) +
            "key Enter\nwait 40\nkey 3\nwait 3\nkey Enter\nwait 30\n" + keys("Down", 3) +
            "key Enter\nwait 15\nsnap good1\nwait 10\nsnap good2\nkey Esc\nwait 200\n";
  ASSERT_EQ(play(script, "--drive D=" + folder.string()), 0) << output();

  // A file refused before it set a colour shows the menu in the standard VGA palette instead of
  // the black the fade left; the others in the colours of their first frame.
  using Rgb = std::array<std::uint8_t, 3>;
  for (const Damaged& d : damaged) {
    SCOPED_TRACE(d.name);
    const test::IndexedPng preview = capture(std::string("preview") + d.number);
    const std::uint8_t c = menuColour(preview);
    EXPECT_NE(preview.palette[c], (Rgb{0, 0, 0})) << "the menu can be seen";
    if (d.refusedBeforeItsPalette) {
      EXPECT_EQ(preview.palette[1], (Rgb{0, 0, 170}));
      EXPECT_EQ(preview.palette[11], (Rgb{85, 255, 255}));
      EXPECT_EQ(c, 11) << "the first bright colour";
    }
    EXPECT_EQ(screenText(preview, 192, 54, static_cast<int>(std::string(d.name).size()), {c}, 14),
              d.name);
    EXPECT_EQ(screenText(preview, 208, 104, 12, {c}, 14), "Neues Puzzle");
  }
  const test::IndexedPng damagedGame = capture("damagedGame");
  EXPECT_TRUE(statusBoxDrawn(damagedGame));
  const test::IndexedPng good1 = capture("good1");
  const test::IndexedPng good2 = capture("good2");
  EXPECT_TRUE(statusBoxDrawn(good1));
  EXPECT_NE(frameArea(good1), frameArea(good2)) << "the good animation plays";
  EXPECT_EQ(hiscoreLines().size(), 176u);
}

}  // namespace
}  // namespace wtp1::host

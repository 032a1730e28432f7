/*
 * Shows one block of eight best times and runs the dialogue around it. A finished game passes
 * through twice: ShowHiscores in prompt mode draws the list and the name field and returns at
 * once, EnterPlayerName then reads the keys, and after the caller has put the result into entry 0
 * and the list, ShowHiscores in result mode waits for a key. Both rely on hiscoreBase, gridIndex
 * and hiscoreNewPlace in the game state being set beforehand.
 */
#include "hiscore/hiscore_screen.hpp"

#include <array>
#include <cstdio>

#include "flow/exit.hpp"
#include "flow/grids.hpp"
#include "flow/key_release.hpp"
#include "flow/pictures.hpp"
#include "flow/print.hpp"
#include "flow/sound_effect.hpp"
#include "platform/keyboard.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::hiscore {

namespace {

using game::Game;
using game::GameState;

constexpr std::uint8_t kHeart = 3;
constexpr std::int16_t kTitleColour = 249;
constexpr std::int16_t kUpperRanks = 252;
constexpr std::int16_t kLowerRanks = 244;
constexpr std::int16_t kMessageColour = 241;
constexpr std::int16_t kFieldColour = 247;
constexpr std::int16_t kFrameColour = 248;
// The same limit as the hiscore file's reader has: a record with a longer name would be emptied at
// the next load.
constexpr std::size_t kMaxName = 17;
constexpr std::size_t kEchoWidth = 18;
constexpr std::int64_t kBlinkPauseMs = 100;

// The draw in ShowHiscores multiplies by a literal 9, so a change in the number of phrases must be
// made there too.
constexpr std::array<text::Msg, 9> kPraise = {
    "Tolle Leistung, %1!", "Einfach klasse, %1!",  "Mach weiter so, %1!",
    "Echt stark, %1!",     "Unglaublich, %1!",     "Eine Superzeit, %1!",
    "Gute Kondition, %1!", "Wir lieben Dich, %1!", "Das war spitze, %1!",
};

HiscoreEntry& entry(Game& game, int index) {
  return game.hiscores[static_cast<std::size_t>(index)];
}

// r runs from 1 to 8. For variant 1 and grid 2 the base is 88 + 16 = 104, and the ranks are
// entries 105 to 112.
HiscoreEntry& rank(Game& game, int r) {
  return entry(game, game.state.hiscoreBase + r);
}

void drawNameFrame(Game& game) {
  game::HorizontalLine(game, kFrameColour, 7, 312, 173);
  game::HorizontalLine(game, kFrameColour, 7, 312, 190);
  game::VerticalLine(game, kFrameColour, 7, 173, 189);
  game::VerticalLine(game, kFrameColour, 312, 173, 189);
  game::PrintOn(game, 8, 174, kMessageColour, kFieldColour, std::string(38, ' '));
  game::Print(game, 16, 174, kMessageColour, game.catalog.text("Dein Name:"));
  // The last name stands in the field as a suggestion, which Enter alone accepts.
  game::Print(game, 108, 174, kMessageColour, entry(game, 0).name + "_");
}

// An empty text means that nothing blinks.
struct BlinkText {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::string text;
};

// Draws the eight rows and returns the new result's row, ready to be drawn over itself in changing
// colours. Without a new place the text stays empty: hiscoreNewPlace is then 0, and no entry of a
// block has that number.
BlinkText drawRanks(Game& game) {
  BlinkText blink;
  for (int r = 1; r <= 8; ++r) {
    const HiscoreEntry& e = rank(game, r);
    const auto y = static_cast<std::int16_t>(35 + 16 * (r - 1));
    const std::int16_t colour = r <= 5 ? kUpperRanks : kLowerRanks;
    const std::string rankText = " " + std::to_string(r) + ".";
    game::Print(game, 40, y, colour, rankText);
    if (e.seconds > 0) {
      game::Print(game, 72, y, colour, e.name);
    } else {
      // Empty places form a staircase, each heart 12 further right than the rank above: 72 for
      // rank 1, 156 for rank 8.
      game::Print(game, static_cast<std::int16_t>(72 + 12 * (r - 1)), y, colour,
                  std::string(1, static_cast<char>(kHeart)));
    }
    game::Print(game, 224, y, colour, clockText(e.seconds));
    if (game.state.hiscoreBase + r == game.state.hiscoreNewPlace) {
      std::string name = e.name;
      // Four characters of rank and blank plus 19 of name make 23; at 8 pixels each from 40 the
      // time lands on 224, exactly over the one already drawn.
      name.resize(19, ' ');
      blink = {40, y, rankText + " " + name + clockText(e.seconds)};
    }
  }
  return blink;
}

// Redraws the text every 100 ms while k runs from 1 to 4: two rounds in the lower ranks' colour,
// two in the upper ranks', so a full blink takes about 400 ms. A key is noticed only between
// pauses.
void blinkUntilKey(Game& game, const BlinkText& blink) {
  std::optional<platform::KeyEntry> key;
  int k = 1;
  while (!(key = game.pc.keyboard.takeKey())) {
    if (!blink.text.empty()) {
      game::Print(game, blink.x, blink.y, k <= 2 ? kLowerRanks : kUpperRanks, blink.text);
    }
    game.pc.timer().waitMilliseconds(kBlinkPauseMs);
    k = k == 4 ? 1 : k + 1;
  }
  // Keeps a key still held down, or typed ahead, from acting on the next screen.
  game::WaitKeysReleased(game);
  if (key->character == platform::ascii::kEsc) {
    game::PlaySoundEffect(game, sound::effect::kGoodbye);
    game::QuitProgram(game, 0);
  }
}

}  // namespace

// 125 seconds give "02:05".
std::string clockText(std::int16_t seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  return text;
}

// Minutes are cut, not rounded: 179 seconds give 2 minutes, while 120 are still shown as seconds.
// The minutes shown are thus at least 2, which suits the plural.
std::string shortfallText(const text::Catalog& catalog, int d) {
  if (d > 120)
    return catalog.format("Leider wieder %1 Minuten zu langsam!", {std::to_string(d / 60)});
  return catalog.format("Leider wieder %1 Sek. zu langsam!", {std::to_string(d)});
}

void ShowHiscores(Game& game, std::int16_t mode) {
  GameState& s = game.state;
  // Variant 0 has the bases 8 to 88 and variant 1 those from 96 to 176, so 88 itself still belongs
  // to the first.
  const bool variantB = s.hiscoreBase > 88;
  game::LoadPicture(game, 1, variantB ? "knopf.bmp" : "kaktus.bmp");
  s.textFont = 1;
  const std::string grid(game::gridLabel(s.gridIndex));
  game::Print(game, 16, 10, kTitleColour,
              variantB ? game.catalog.format("Die acht Besten über %1 (B)-Felder!", {grid})
                       : game.catalog.format("Die acht Besten über %1 (A)-Felder!", {grid}));
  const HiscoreEntry& latest = entry(game, 0);
  // An empty eighth place has the time 0 and would make every result look too slow, hence the
  // first test. The second is strict because a result that took the eighth place equals it.
  if (mode == kModeResult && rank(game, 8).seconds > 0 && latest.seconds > rank(game, 8).seconds) {
    mode = kModeTooSlow;
  }
  BlinkText blink = drawRanks(game);
  if (mode == kModeNamePrompt) {
    game::PlaySoundEffect(game, sound::effect::kBloop);
    drawNameFrame(game);
    // Leaves without waiting, since the keys that follow belong to EnterPlayerName.
    return;
  }
  if (mode == kModeTooSlow) {
    game::PlaySoundEffect(game, sound::effect::kOut);
    // Here the message blinks in place of a row.
    blink = {16, 174, shortfallText(game.catalog, latest.seconds - rank(game, 8).seconds)};
    game::Print(game, blink.x, blink.y, kMessageColour, blink.text);
  } else {
    game::PlaySoundEffect(game, sound::effect::kDreiton);
    // next() stays below 1, so the cut product is 0 to 8; 0.5 gives phrase 4.
    const auto phrase = static_cast<std::size_t>(9 * game.random.next());
    game::Print(game, 16, 174, kMessageColour, game.catalog.format(kPraise[phrase], {latest.name}));
  }
  blinkUntilKey(game, blink);
}

// Handles one key per round and redraws the field after each. The name starts empty, so the first
// letter replaces the suggested name instead of extending it.
std::string EnterPlayerName(Game& game) {
  const platform::TextEntry textEntry(game.pc.keyboard);
  std::string name;
  const std::string& previous = entry(game, 0).name;
  while (true) {
    const platform::KeyEntry key = game.pc.keyboard.readKey();
    game::PlaySoundEffect(game, sound::effect::kPlop);
    const std::uint8_t c = key.character;
    bool accepted = false;
    if (c == 8) {
      if (!name.empty()) name.pop_back();
    } else if (c == platform::ascii::kEnter) {
      // With no earlier name to fall back on, the name stays empty, Enter is not accepted and the
      // loop goes on.
      if (name.empty() && previous != std::string(1, kEmptyName)) name = previous;
      accepted = !name.empty();
    } else if (c == platform::ascii::kEsc) {
      game::QuitProgram(game, 0);
    } else if (c == 0 || c < 32 || c == '"' || c == static_cast<std::uint8_t>(kEmptyName)) {
      // Extended keys and control characters are no letters; the file cannot carry the others.
    } else if (!(c == ' ' && name.empty())) {
      name += static_cast<char>(c);
    }
    // An eighteenth character is dropped at once.
    if (name.size() > kMaxName) name.resize(kMaxName);
    std::string echo = name + "_";
    // Padding to the longest name plus cursor wipes what a longer text left behind, for instance
    // after a backspace.
    echo.resize(kEchoWidth, ' ');
    game::PrintOn(game, 108, 174, kMessageColour, kFieldColour, echo);
    if (accepted) return name;
  }
}

}  // namespace wtp1::hiscore

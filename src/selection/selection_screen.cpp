/*
 * Shows a folder's animations as numbered pages and turns the user's keys into one chosen path.
 * SelectAnimation draws the page and passes each key to handleKey, whose result says whether to
 * wait for another key, draw the screen again or finish. The folder can only be read forwards, so
 * listNext, the number of the next entry, must move with each entry taken, and going back means
 * starting at 1 and skipping. listPage leaves pageFirst, listNext and pageNames describing the
 * shown page; EchoTypedNumber reads them, so it must run afterwards.
 */
#include "selection/selection_screen.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/help_pages.hpp"
#include "flow/exit.hpp"
#include "flow/folder_search.hpp"
#include "flow/help_flow.hpp"
#include "flow/key_release.hpp"
#include "flow/menu_line.hpp"
#include "flow/pictures.hpp"
#include "flow/print.hpp"
#include "flow/sound_effect.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::selection {

namespace {

using game::Game;
using game::GameState;
namespace menu = game::menu;

constexpr std::int16_t kTitleColour = 249;
constexpr std::int16_t kListColour = 252;
constexpr std::int16_t kListFont = 11;

int listLimit(const GameState& s) {
  return std::min<int>(s.animCount, kHighestNumber);
}

// The folder enumeration as a cursor: a take while listNext is 1 starts it afresh.
std::string takeEntry(Game& game) {
  // The take does not count itself: the caller raises listNext after it, or the next take would
  // start the folder over from entry 1.
  GameState& s = game.state;
  try {
    const std::optional<std::string> entry =
        s.listNext == 1 ? game.pc.dos.findFirst(s.animMask) : game.pc.dos.findNext();
    return entry.value_or(std::string());
  } catch (const platform::DosError&) {
    return {};  // a folder that cannot be listed ends the list
  }
}

int numberValue(const std::string& digits) {
  int value = 0;
  // The cap keeps a long run of digits from overflowing and still lies above kHighestNumber, so a
  // number that is too large stays recognisable as such.
  for (const char c : digits) value = std::min(value * 10 + (c - '0'), 99'999);
  return value;
}

// Upper case as DOS shows folder names, the umlauts included.
std::string upperCase(std::string text) {
  for (char& c : text) {
    switch (static_cast<unsigned char>(c)) {
      case 0x84:
        c = '\x8E';
        break;
      case 0x94:
        c = '\x99';
        break;
      case 0x81:
        c = '\x9A';
        break;
      default:
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return text;
}

struct Cell {
  std::int16_t x, y;
};

// Where an entry's number starts: right-aligned in three 8-pixel cells of its column.
Cell numberCell(int position, int digits) {
  // Positions count from 1, three to a row. Position 5 with a two-digit number gives row 1, column
  // 1, so x = 8 + 104 + 8 = 120 and y = 45. A four-digit number starts 8 pixels left of the
  // column.
  const int row = (position - 1) / 3;
  const int column = (position - 1) % 3;
  return {static_cast<std::int16_t>(8 + 104 * column + 8 * (3 - digits)),
          static_cast<std::int16_t>(31 + 14 * row)};
}

void printList(Game& game, const Cell& cell, std::int16_t colour, const std::string& text) {
  game.state.textFont = kListFont;
  game::Print(game, cell.x, cell.y, colour, text);
}

void listPage(Game& game) {
  GameState& s = game.state;
  // From here to the next listing the page is the range from pageFirst up to, but not including,
  // listNext.
  s.pageFirst = s.listNext;
  s.listExhausted = false;
  for (int position = 1; position <= kEntriesPerPage; ++position) {
    const std::string entry = s.listNext > listLimit(s) ? std::string() : takeEntry(game);
    if (entry.empty()) {
      s.listExhausted = true;
      break;
    }
    // Drops the four characters of ".fli" that the mask guarantees; a shorter name becomes empty
    // instead of making the length wrap. Index 0 of pageNames is not used here.
    s.pageNames[static_cast<std::size_t>(position)] =
        entry.substr(0, entry.size() - std::min<std::size_t>(4, entry.size()));
    const std::string digits = std::to_string(s.listNext);
    printList(game, numberCell(position, static_cast<int>(digits.size())), kListColour,
              digits + " " + s.pageNames[static_cast<std::size_t>(position)]);
    ++s.listNext;
  }
}

void drawScreen(Game& game) {
  GameState& s = game.state;
  game::LoadPicture(game, 1, "wasser.bmp");
  s.textFont = 1;
  game::Print(game, 12, 5, kTitleColour,
              s.animFolder.empty() ? game.catalog.text("Keine Animationen gefunden!")
                                   : upperCase(s.animFolder.substr(0, 28)));
  game::DrawMenuLine(game);
  s.textFont = 1;
  game::Print(game, 15, 179, kTitleColour, "_        _             _       ___");
  game::Print(game, 260, 5, kTitleColour, "_");
  listPage(game);
  EchoTypedNumber(game);
}

void previousPage(Game& game) {
  GameState& s = game.state;
  // The number of entries to skip, not the first to show. From a page starting at 61 it is 30, so
  // the new page starts at 31. From the first page it is negative and wraps: with 95 entries it
  // becomes 90, with 90 it becomes 60, so the last page is never an empty one.
  int target = s.pageFirst - 1 - kEntriesPerPage;
  if (target < 0)
    target = listLimit(s) == 0 ? 0 : kEntriesPerPage * ((listLimit(s) - 1) / kEntriesPerPage);
  s.listNext = 1;
  for (int i = 0; i < target; ++i) {
    takeEntry(game);
    ++s.listNext;
  }
}

std::uint8_t upper(std::uint8_t c) {
  return static_cast<std::uint8_t>(std::toupper(c));
}

// Redraw makes SelectAnimation list the page again from listNext, so a handler returning it must
// first have set listNext to the wanted page.
enum class LoopEnd { Redraw, Chosen };
using KeyOutcome = std::optional<LoopEnd>;  // none: the key loop goes on

KeyOutcome markMenuItem(Game& game, std::int16_t item, std::int16_t effect) {
  game::PlaySoundEffect(game, effect);
  game.state.menuItem = item;
  game::DrawMenuLine(game);
  return std::nullopt;
}

[[noreturn]] void leave(Game& game) {
  game::PlaySoundEffect(game, sound::effect::kGoodbye);
  game.state.menuItem = menu::Escape;
  game::DrawMenuLine(game);
  game::QuitProgram(game, 0);
}

KeyOutcome showHelp(Game& game) {
  game::PlaySoundEffect(game, sound::effect::kOhYeah);
  game::GameHelpFlow flow{game};
  engine::BrowseHelp(game.engine, flow);
  // Listing the page moved listNext past it; without the rewind the redraw would show the
  // following page.
  RewindListPage(game);
  return LoopEnd::Redraw;
}

KeyOutcome searchFolders(Game& game) {
  GameState& s = game.state;
  game::PlaySoundEffect(game, sound::effect::kCromwell);
  s.menuItem = menu::Search;
  game::DrawMenuLine(game);
  game::FolderSearch(game);
  s.markedNumber = 0;
  // Makes the next take open the enumeration afresh instead of continuing the one from before the
  // search.
  s.listNext = 1;
  s.menuItem = menu::Preview;
  s.typedNumber.clear();
  return LoopEnd::Redraw;
}

KeyOutcome typeDigit(Game& game, char digit) {
  game.state.typedNumber += digit;
  // The echo may shorten, replace or clear what was just typed, so typedNumber is only settled
  // after this call.
  EchoTypedNumber(game);
  game::PlaySoundEffect(game, sound::effect::kPlop);
  return std::nullopt;
}

KeyOutcome eraseDigit(Game& game) {
  GameState& s = game.state;
  if (s.typedNumber.empty()) return std::nullopt;
  s.typedNumber.pop_back();
  EchoTypedNumber(game);
  game::PlaySoundEffect(game, sound::effect::kPlop);
  return std::nullopt;
}

// Entry 0 does not exist: a typed 0 is never a choice.
KeyOutcome confirmNumber(Game& game) {
  const GameState& s = game.state;
  const int n = numberValue(s.typedNumber);
  if (!s.typedNumber.empty() && n >= 1 && n <= listLimit(s)) return LoopEnd::Chosen;
  game::PlaySoundEffect(game, sound::effect::kAuswahl);
  return std::nullopt;
}

// Down and PgDn after the last page start the list again; Up and PgUp before the first go to
// the last page.
KeyOutcome turnPage(Game& game, bool forward) {
  GameState& s = game.state;
  game::PlaySoundEffect(game, sound::effect::kPlop);
  s.typedNumber.clear();
  // Going forward needs no step of its own, as listNext already stands at the first entry of the
  // next page.
  if (!forward) {
    previousPage(game);
  } else if (s.listExhausted) {
    s.listNext = 1;
  }
  return LoopEnd::Redraw;
}

// A key without a character: only the keys that turn the page count.
KeyOutcome handleKeyWithoutCharacter(Game& game, std::uint8_t scanCode) {
  namespace scan = platform::scan;
  switch (scanCode) {
    case scan::kDown:
    case scan::kPgDn:
      return turnPage(game, true);
    case scan::kUp:
    case scan::kPgUp:
      return turnPage(game, false);
    default:
      return std::nullopt;
  }
}

KeyOutcome handleKey(Game& game, const platform::KeyEntry& key) {
  namespace ascii = platform::ascii;
  const std::uint8_t c = upper(key.character);
  if (c >= '0' && c <= '9') return typeDigit(game, static_cast<char>(c));
  switch (c) {
    case 'P':
      return markMenuItem(game, menu::Puzzle, sound::effect::kOkieDoke);
    case 'V':
      return markMenuItem(game, menu::Preview, sound::effect::kFeder);
    case 'H':
      return showHelp(game);
    case 'S':
      return searchFolders(game);
    case ascii::kEsc:
      // No break is needed only because leave is [[noreturn]]; if it came back, control would run
      // on into the backspace case.
      leave(game);  // the program ends there
    case ascii::kBackspace:
      return eraseDigit(game);
    case ascii::kEnter:
      return confirmNumber(game);
    case 0:
      return handleKeyWithoutCharacter(game, key.scanCode);
    default:
      return std::nullopt;
  }
}

void buildChoice(Game& game) {
  GameState& s = game.state;
  const int n = numberValue(s.typedNumber);
  s.listNext = 1;
  std::string entry;
  // Replays the folder up to the n-th entry, because pageNames holds the names without their
  // extension.
  for (int i = 1; i <= n; ++i) {
    entry = takeEntry(game);
    ++s.listNext;
  }
  const bool rooted = !s.animFolder.empty() && s.animFolder.back() == '\\';
  // The NUL ends the path and the number field follows it, so entry 7 ends in a NUL and "   7". It
  // is appended as a char, since a string literal would stop at it.
  s.animPath = s.animFolder + (rooted ? "" : "\\") + entry + '\0' + numberField(n);
}

}  // namespace

std::string numberField(int number) {
  // 7 gives "   7", 1234 fills the field without a sign's place, and values outside 0 to 9999 are
  // pulled to the nearer end.
  std::string digits = std::to_string(std::clamp(number, 0, kHighestNumber));
  const std::string text = digits.size() < 4 ? " " + digits : digits;  // the sign's place
  return std::string(4 - std::min<std::size_t>(4, text.size()), ' ') + text;
}

void RewindListPage(Game& game) {
  GameState& s = game.state;
  const int last = s.listNext - 1;
  int start = kEntriesPerPage * (last / kEntriesPerPage);
  // A full page ends on a multiple of 30, which would otherwise count as the start of the next
  // one. With listNext 31, last and start are both 30, so start drops to 0 and the page from 1
  // returns; with listNext 46, start stays 30 and the page from 31 returns.
  if (start == last) start -= kEntriesPerPage;
  s.listNext = 1;
  while (start >= s.listNext) {
    takeEntry(game);
    ++s.listNext;
  }
}

void EchoTypedNumber(Game& game) {
  GameState& s = game.state;
  // A number beyond the listed entries starts over with its last digit: with listNext 31, "3"
  // followed by "5" becomes "5". This comes before the test for "0", so a leftover 0 is handled
  // there too.
  if (!s.typedNumber.empty() && numberValue(s.typedNumber) >= s.listNext) {
    s.typedNumber = s.typedNumber.substr(s.typedNumber.size() - 1);
  }
  if (s.typedNumber == "0") {
    // A lone 0 picks a random entry of the shown page. With listNext 46 base becomes 31, and draws
    // of 46 or more are repeated because that page ends at 45.
    int base = 1;
    while (s.listNext > base + kEntriesPerPage) base += kEntriesPerPage;
    if (s.listNext > base) {
      int r = 0;
      do {
        r = base + static_cast<int>(kEntriesPerPage * game.random.next());
      } while (r >= s.listNext);
      s.typedNumber = std::to_string(r);
    } else {
      s.typedNumber.clear();  // nothing listed to choose from
    }
  }
  const int v = numberValue(s.typedNumber);
  // With nothing typed, v is 0 and no entry's leading digits give 0, so nothing matches and the
  // old mark is removed.
  const std::size_t length = s.typedNumber.empty() ? 3 : s.typedNumber.size();
  int highlight = 0;
  bool matched = false;
  for (int e = s.pageFirst; e < s.listNext; ++e) {
    const int position = e - s.pageFirst + 1;
    const std::string digits = std::to_string(e);
    const std::string& name = s.pageNames[static_cast<std::size_t>(position)];
    const Cell cell = numberCell(position, static_cast<int>(digits.size()));
    // The entry marked by the previous echo gets its name printed again in the list colour; for
    // the others only the number can have changed colour.
    printList(game, cell, kListColour, e == s.markedNumber ? digits + " " + name : digits);
    const int prefix = numberValue(digits.substr(0, length));
    // Typing "1" on the first page colours the leading 1 of entries 1 and 10 to 19, but only entry
    // 1 is highlighted with its name.
    if (v != prefix) continue;
    matched = true;
    printList(game, cell, kTitleColour, std::to_string(prefix));
    if (v == e) {
      printList(game, cell, kTitleColour, digits + " " + name);
      highlight = e;
    }
  }
  s.markedNumber = static_cast<std::int16_t>(highlight);
  // No number on this page starts with these digits, so the next digit begins a new number.
  if (!matched) s.typedNumber.clear();
  game::WaitKeysReleased(game);
}

void SelectAnimation(Game& game) {
  GameState& s = game.state;
  const bool rooted = !s.animFolder.empty() && s.animFolder.back() == '\\';
  s.animMask = s.animFolder + (rooted ? "*.fli" : "\\*.fli");
  // Needs the mask set above, since it already takes entries. listNext survives from the last
  // visit, so the list reopens on the page of the earlier choice: after choosing 35 it is 36,
  // which leads back to the page from 31.
  RewindListPage(game);
  while (true) {
    drawScreen(game);
    std::optional<LoopEnd> end;
    while (!end) end = handleKey(game, game.pc.keyboard.readKey());
    game::WaitKeysReleased(game);
    if (*end == LoopEnd::Chosen) break;
  }
  buildChoice(game);
  game::WaitKeysReleased(game);
}

}  // namespace wtp1::selection

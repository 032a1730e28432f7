/*
 * Plays the game with a seeded random generator: act looks at the current screen and the game's
 * state, then queues a few inputs with waits between them. Decisions are made afresh from that
 * state at each call; what must last longer is kept in members, such as the intent for a screen,
 * the mode for a game and the plan for a carried tile. newRun resets the leaving time and the
 * intents of a run. Once that time has come, the handlers steer for an exit, and exitTaken_ holds
 * the last way out that was tried.
 */
#include "soak/random_player.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "engine/compositor.hpp"
#include "engine/grid_layout.hpp"
#include "platform/scancodes.hpp"
#include "soak/save_folder_damage.hpp"

namespace wtp1::soak {

namespace {

using host::KeyStroke;
using platform::PitTime;
namespace cmd = game::cmd;

// The lookup result is used unchecked, so the name must be one that keyByName knows; for the
// constants below, an unknown name stops the build.
constexpr KeyStroke named(std::string_view name, bool shift = false) {
  const auto key = platform::keyByName(name);
  return KeyStroke{key->scanCode, key->extended, shift};
}

constexpr KeyStroke kEnter = named("Enter");
constexpr KeyStroke kEsc = named("Esc");
constexpr KeyStroke kSpace = named("Space");
constexpr KeyStroke kBackspace = named("Backspace");
constexpr KeyStroke kUp = named("Up");
constexpr KeyStroke kDown = named("Down");
constexpr KeyStroke kLeft = named("Left");
constexpr KeyStroke kRight = named("Right");
constexpr KeyStroke kPgUp = named("PgUp");
constexpr KeyStroke kPgDn = named("PgDn");
constexpr KeyStroke kF1 = named("F1");
constexpr KeyStroke kNumberHelp = named("H", true);
constexpr KeyStroke kPause = named("P", true);

constexpr int kLeftButton = 0;
constexpr int kRightButton = 1;

// d must be 0 to 9, since it picks one character of the string as the key's name.
KeyStroke digit(int d) {
  return named(std::string_view("0123456789").substr(static_cast<std::size_t>(d), 1));
}

KeyStroke letter(char c) {
  return named(std::string_view(&c, 1));
}

// The drum's three items and where each rests by the triangle.
constexpr std::int16_t kTopItem = 10;
constexpr std::int16_t kMiddleItem = 20;
constexpr std::int16_t kBottomItem = 30;
constexpr int kDrumPositions = 30;

// Each item counts as chosen over four positions, such as 4 to 7 for the top one; 0 means the drum
// stands between two items.
std::int16_t drumItemAt(int position) {
  if (position >= 4 && position <= 7) return kTopItem;
  if (position >= 14 && position <= 17) return kMiddleItem;
  if (position >= 24 && position <= 27) return kBottomItem;
  return 0;
}

// A position inside the item's range in drumItemAt, used as the point to turn towards. The two
// functions must be changed together, or the drum would be turned to a place where nothing is
// chosen.
int drumRest(std::int16_t item) {
  return item == kTopItem ? 5 : item == kMiddleItem ? 15 : 25;
}

// The set-up page's items.
constexpr int kQuitItem = 1;
constexpr int kVariantAItem = 2;
constexpr int kStartItem = 7;
constexpr int kNewPuzzleItem = 8;
constexpr std::array<int, 11> kPieceCounts = {9, 12, 16, 18, 20, 24, 30, 32, 36, 40, 48};

// The counts share three items: 9 to 18 are on item 4, 20 to 32 on item 5, 36 to 48 on item 6.
// Being on the right item is therefore not enough, and setUp keeps choosing it until the menu's
// pieceCount is the wanted one.
int countItem(int pieces) {
  if (pieces <= 18) return 4;
  return pieces <= 32 ? 5 : 6;
}

// Letters, digits and signs a player might type, with umlauts that have no key of their own and
// the quote and the empty mark, which the name entry refuses.
constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -._!,'"
    "\x84\x94\x81\x8E\x99\x9A\xE1\"\xFB";

GridShape shapeOf(const engine::GridLayout& grid) {
  return {grid.columns, grid.rows};
}

std::vector<int> boardOf(const game::Game& game, int slots) {
  std::vector<int> board;
  for (int i = 0; i < slots; ++i) {
    // Only the low byte of an entry is the tile's number here; the solver gets the board without
    // the upper bits.
    board.push_back(game.state.tilePerm[static_cast<std::size_t>(i)] & 0xFF);
  }
  return board;
}

engine::PixelPoint slotCentre(const engine::GridLayout& grid, int slot) {
  const engine::PixelPoint corner = grid.slotOrigin(slot);
  // The slot's origin is its corner, so one pixel further in each direction gives a point to snap
  // to this tile's centre.
  return engine::SnapToTileCentre(grid, {corner.x + 1, corner.y + 1});
}

}  // namespace

RandomPlayer::RandomPlayer(std::uint64_t seed, std::filesystem::path saveFolder,
                           std::optional<int> variant)
    : rng_(seed), saveFolder_(std::move(saveFolder)), onlyVariant_(variant) {}

bool RandomPlayer::chance(double p) {
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p;
}

// Both ends are included, so array indexes drawn with it must end at size - 1.
int RandomPlayer::between(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng_);
}

// A hasty run replaces the caller's range by 0 or 1 tick everywhere, which tests the game with
// hardly any gap between inputs.
void RandomPlayer::pause(InputQueue& queue, int low, int high) {
  queue.waitTicks(hasty_ ? between(0, 1) : between(low, high));
}

void RandomPlayer::newRun(PitTime leaveAt) {
  leaveAt_ = leaveAt;
  leaving_ = false;
  hasty_ = chance(0.15);
  // No screen is entered at -1, so the first act of the run sees a new screen and makes an intent
  // for it.
  intentFor_ = -1;
  exitTaken_ = "none";
}

void RandomPlayer::leave(InputQueue& queue, const std::string& how, const KeyStroke& key) {
  // Noted before the key takes effect; if the program does not end, a later attempt overwrites it.
  exitTaken_ = how;
  queue.key(key);
  pause(queue, 10, 30);
}

void RandomPlayer::closeWindow(InputQueue& queue) {
  exitTaken_ = "window closed";
  queue.closeWindow();
}

void RandomPlayer::act(const game::Game& game, ScreenWatch& watch, PitTime now, InputQueue& queue) {
  queue.startAt(now);
  // Must come before the handlers: it judges the put-down queued by the previous act against the
  // state now, and a handler may queue another one.
  notePutDown(game);
  const Screen screen = watch.current();
  // The time of entry tells two visits to the same screen apart, so the intent is drawn once for
  // each visit and stays the same over the many acts within it.
  if (watch.enteredAt() != intentFor_) {
    intentFor_ = watch.enteredAt();
    newScreenIntent(screen);
  }
  if (!leaving_ && now >= leaveAt_) {
    // Stays set for the rest of the run, so the one chance of closing the window here is drawn
    // once; after that the handlers look for their own way out.
    leaving_ = true;
    if (chance(0.25) && screen != Screen::textScreen) return closeWindow(queue);
  }
  switch (screen) {
    case Screen::opening:
      return opening(queue);
    case Screen::title:
      return title(queue);
    case Screen::selection:
      return selection(game, queue);
    case Screen::help:
      return help(queue);
    case Screen::preview:
    case Screen::gameMenu:
      return drum(game, queue, leaving_ ? kTopItem : drumTarget_);
    case Screen::setUp:
      return setUp(game, queue);
    case Screen::play:
      return play(game, watch, now, queue);
    case Screen::solution:
      return solution(queue);
    case Screen::nameEntry:
      return nameEntry(queue);
    case Screen::hiscores:
      return hiscores(watch, queue);
    case Screen::textScreen:
      pause(queue, 10, 20);
      return queue.key(kSpace);  // the error screen asks for a key
    case Screen::saveDialog:
      return saveDialog(queue);
    case Screen::goodbye:
      if (chance(0.05)) return closeWindow(queue);  // closed while the exit saves
      return pause(queue, 5, 20);
    case Screen::search:
      return pause(queue, 5, 20);
  }
}

void RandomPlayer::newScreenIntent(Screen screen) {
  switch (screen) {
    case Screen::preview:
      drumTarget_ = chance(0.78) ? kBottomItem : kMiddleItem;
      break;
    case Screen::gameMenu:
      // abandon_ is set when play gives a game up with F1; it makes sure that the bottom item is
      // then chosen, which otherwise happens in 15 of 100 visits.
      drumTarget_ = abandon_ || chance(0.15) ? kBottomItem : kMiddleItem;
      break;
    case Screen::opening:
      escapeTheOpening_ = chance(0.03);
      break;
    case Screen::setUp:
      wantedVariant_ = onlyVariant_.value_or(chance(0.45) ? 1 : 0);
      // Nine pieces are favoured: 30 % directly, plus one of eleven in the remaining 70 %, about
      // 36 % in all.
      wantedPieces_ = chance(0.3) ? 9 : kPieceCounts[static_cast<std::size_t>(between(0, 10))];
      backToSelection_ = chance(0.08);
      break;
    default:
      break;
  }
}

void RandomPlayer::opening(InputQueue& queue) {
  if (escapeTheOpening_) return leave(queue, "Esc in the opening", kEsc);
  pause(queue, 10, 20);
}

void RandomPlayer::title(InputQueue& queue) {
  pause(queue, 5, 40);
  if (leaving_ || chance(0.03)) return leave(queue, "Esc on the title", kEsc);
  queue.key(chance(0.95) ? letter('B') : letter('X'));
  pause(queue, 3, 6);
}

void RandomPlayer::selection(const game::Game& game, InputQueue& queue) {
  pause(queue, 2, 20);
  if (leaving_) return leave(queue, "Esc in the selection", kEsc);
  // One draw is compared with rising limits, so each branch has the difference as its share: H 10
  // %, S 8 %, a held key 3 %, fiddling 7 %. The remaining 72 % go on to type a number.
  const double r = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
  const auto key = [this, &queue](const KeyStroke& k) {
    queue.key(k);
    pause(queue, 2, 5);
  };
  if (r < 0.1) return key(letter('H'));
  if (r < 0.18) return key(letter('S'));
  if (r < 0.21) {
    queue.hold(pick(std::vector<KeyStroke>{kPgDn, kDown, kUp, digit(between(0, 9))}),
               between(5, 30));
    return pause(queue, 2, 5);
  }
  if (r < 0.28) {
    const std::vector<KeyStroke> fiddle = {digit(between(0, 9)),
                                           kBackspace,
                                           kEnter,
                                           letter('V'),
                                           letter('P'),
                                           kUp,
                                           kDown,
                                           kPgUp,
                                           kPgDn,
                                           letter('Q')};
    for (int i = between(1, 4); i > 0; --i) key(pick(fiddle));
    return;
  }
  if (chance(0.7)) key(letter(chance(0.6) ? 'P' : 'V'));
  if (chance(0.15)) key(chance(0.5) ? kPgDn : kPgUp);
  const auto number = [&key](int n) {
    for (const char c : std::to_string(n)) key(digit(c - '0'));
  };
  // Typed numbers stay within 1 to 99, and the lower bound keeps the range for between valid when
  // animCount is 0.
  const int highest = std::clamp<int>(game.state.animCount, 1, 99);
  if (chance(0.15)) {
    key(digit(0));
  } else {
    // A stray digit in front makes a number that may not exist: 7 before 15 is typed as 7, 1, 5.
    if (chance(0.1)) key(digit(between(1, 9)));
    number(between(1, highest));
  }
  if (chance(0.1)) {
    key(kBackspace);
    number(between(1, highest));
  }
  key(kEnter);
}

void RandomPlayer::help(InputQueue& queue) {
  pause(queue, 5, 40);
  if (leaving_) return leave(queue, "Esc in the help pages", kEsc);
  const double r = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
  if (r < 0.05) {
    queue.hold(chance(0.5) ? kPgDn : kUp, between(5, 40));
  } else if (r < 0.3) {
    queue.key(chance(0.5) ? kPgDn : kDown);
  } else if (r < 0.5) {
    queue.key(chance(0.5) ? kPgUp : kUp);
  } else if (r < 0.75) {
    queue.key(digit(between(1, 7)));
  } else if (r < 0.8) {
    queue.key(chance(0.5) ? digit(9) : letter('X'));
  } else {
    queue.key(digit(0));
  }
}

// Pages 1 and 2: the drum turns by keys or vertical motion until the wanted item is by the
// triangle, then Enter or the left button chooses it.
void RandomPlayer::drum(const game::Game& game, InputQueue& queue, std::int16_t target) {
  pause(queue, 1, 4);
  if (leaving_ && chance(0.4)) return leave(queue, "Esc in the menu", kEsc);
  // One input is queued per act and the position read again at the next, so a turn that overshoots
  // or goes the wrong way corrects itself.
  const int position = game.menu.menuPosition;
  if (drumItemAt(position) == target && chance(0.7)) {
    if (leaving_) exitTaken_ = "quit in the menu";
    if (chance(0.6)) return queue.key(kEnter);
    return queue.click(kLeftButton);
  }
  // The steps forward to the target, wrapped to 0 to 29: from 28 to the top item's 5 it is (5 - 28
  // + 30) % 30 = 7, so forward is shorter; from 5 to 25 it is 20, so backward is. One time in ten
  // the direction is random instead.
  const int ahead = (drumRest(target) - position + kDrumPositions) % kDrumPositions;
  const bool forward = chance(0.9) ? ahead <= kDrumPositions / 2 : chance(0.5);
  if (chance(0.04)) return queue.hold(forward ? kDown : kUp, between(5, 40));
  if (chance(0.3)) return queue.mouseBy(between(-3, 3), forward ? between(2, 12) : -between(2, 12));
  if (forward) return queue.key(chance(0.5) ? kDown : kPgDn);
  queue.key(chance(0.5) ? kUp : kPgUp);
}

// Page 3: variant, then piece count, then the start, each item reached by keys or by motion.
void RandomPlayer::setUp(const game::Game& game, InputQueue& queue) {
  pause(queue, 1, 4);
  if (leaving_ && chance(0.4)) return leave(queue, "Esc on the set-up page", kEsc);
  const engine::MenuState& menu = game.menu;
  // The first condition that holds decides, so the start is wanted only when variant and piece
  // count both match the intent. As the menu is read at each act, a stray choice is put right by
  // later ones.
  int wanted = kStartItem;
  if (leaving_) {
    wanted = kQuitItem;
  } else if (backToSelection_) {
    wanted = kNewPuzzleItem;
  } else if (menu.puzzleVariant != wantedVariant_) {
    wanted = kVariantAItem + wantedVariant_;
  } else if (menu.pieceCount != wantedPieces_) {
    wanted = countItem(wantedPieces_);
  }
  if (chance(0.05)) wanted = between(2, 6);  // a stray choice now and then
  const int item = menu.settingsItem;
  if (item == wanted) {
    if (leaving_) exitTaken_ = "quit on the set-up page";
    if (chance(0.6)) return queue.key(kEnter);
    return queue.click(kLeftButton);
  }
  const bool down = wanted > item;
  if (chance(0.03)) return queue.hold(down ? kDown : kUp, between(5, 30));
  if (chance(0.3)) return queue.mouseBy(0, down ? 2 : -2);
  queue.key(down ? (chance(0.5) ? kDown : kPgDn) : (chance(0.5) ? kUp : kPgUp));
}

void RandomPlayer::newGameIntent(PitTime now) {
  const double r = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
  // The shares are 1.5 % idle, 63.5 % solving and 35 % wandering.
  playMode_ = r < 0.015 ? PlayMode::idle : r < 0.65 ? PlayMode::solve : PlayMode::wander;
  // A game left to run into the time limit keeps the player in the program that long.
  constexpr PitTime kPastTheLimit = 101 * 60 * platform::kPitHz;
  // The leaving time is only ever moved back here: 101 minutes from now, in PIT ticks, unless it
  // is later already.
  if (playMode_ == PlayMode::idle) leaveAt_ = std::max(leaveAt_, now + kPastTheLimit);
  wanderUntil_ = now + between(20, 180) * platform::kPitHz;
  abandon_ = false;
  // A plan belongs to one board, so none is carried over into the new game.
  carryPlan_.clear();
  planBoard_.clear();
}

void RandomPlayer::play(const game::Game& game, ScreenWatch& watch, PitTime now,
                        InputQueue& queue) {
  // Comes first because everything below depends on the mode and the wandering time drawn for this
  // game.
  if (watch.takeNewGame()) newGameIntent(now);
  pause(queue, 1, 3);
  if (leaving_) return leave(queue, "Esc during play", kEsc);
  if (game.play.playMode == engine::play::kPause) {
    if (chance(0.3)) queue.key(kSpace);
    return pause(queue, 5, 30);
  }
  if (playMode_ == PlayMode::idle) {
    if (chance(0.05)) queue.key(chance(0.5) ? kNumberHelp : kSpace);
    return pause(queue, 40, 100);
  }
  if (distract(game, queue)) return;
  if (playMode_ == PlayMode::wander) {
    if (now < wanderUntil_) {
      const engine::GridLayout& grid = engine::gridLayout(game.state.gridIndex);
      return clickSlot(game, queue, between(0, grid.slotCount() - 1));
    }
    // Wandering ends either in giving up or in solving the board from whatever state the clicks
    // have left it in.
    abandon_ = chance(0.5);
    if (abandon_) return queue.key(kF1);
    playMode_ = PlayMode::solve;
  }
  const SolvingStep step = solvingStep(game);
  if (step.putDown) {
    putDown(game, queue);
    return pause(queue, 2, 5);
  }
  clickSlot(game, queue, step.slot);
}

// The keys and motions of play that do not solve anything.
bool RandomPlayer::distract(const game::Game& game, InputQueue& queue) {
  // Up to 7.5 % of the acts in variant A and 8.5 % in variant B are spent here. With the number
  // help shown, the first test covers all the lower limits, so Space is then the only distraction.
  const double r = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
  if (game.play.playMode == engine::play::kNumberHelp && r < 0.1) {
    queue.key(kSpace);
  } else if (r < 0.02) {
    queue.key(kNumberHelp);
  } else if (r < 0.03) {
    queue.key(kPause);
  } else if (r < 0.04) {
    queue.key(kF1);
  } else if (r < 0.05) {
    queue.mouseBy(between(-80, 80), between(-80, 80));
  } else if (r < 0.055) {
    putDown(game, queue);  // in variant A it changes nothing
  } else if (r < 0.06) {
    queue.key(pick(std::vector<KeyStroke>{kEnter, kSpace, letter('H'), letter('P'), kLeft}));
  } else if (r < 0.07) {
    const engine::GridLayout& grid = engine::gridLayout(game.state.gridIndex);
    clickSlot(game, queue, between(0, grid.slotCount() - 1));
  } else if (r < 0.075) {
    queue.hold(pick(std::vector<KeyStroke>{kLeft, kRight, kUp, kDown, kEnter}), between(5, 40));
  } else if (r < 0.085 && game.menu.puzzleVariant == 1) {
    putDown(game, queue);  // the carried tile, or none
  } else {
    // Nothing was queued beyond the caller's pause, so play goes on with its real move.
    return false;
  }
  pause(queue, 2, 5);
  return true;
}

// By the mouse, or by the arrow keys from a slot nearby and Enter.
void RandomPlayer::clickSlot(const game::Game& game, InputQueue& queue, int slot) {
  const engine::GridLayout& grid = engine::gridLayout(game.state.gridIndex);
  if (chance(0.75)) {
    const engine::PixelPoint p = slotCentre(grid, slot);
    queue.mouseTo(p.x, p.y);
    pause(queue, 1, 2);
    queue.click(kLeftButton);
    return pause(queue, 2, 4);
  }
  const int column = slot % grid.columns;
  const int row = slot / grid.columns;
  // The start is up to two columns and one row away, clamped to the grid; the keys then go along
  // the columns first and the rows after, one slot at a time. In a grid of 4 columns slot 6 is
  // column 2, row 1, and a start at column 0 takes two presses of Right. With no distance at all
  // only Enter is pressed.
  const int fromColumn = std::clamp(column + between(-2, 2), 0, grid.columns - 1);
  const int fromRow = std::clamp(row + between(-1, 1), 0, grid.rows - 1);
  const engine::PixelPoint from = slotCentre(grid, fromRow * grid.columns + fromColumn);
  queue.mouseTo(from.x, from.y);
  pause(queue, 2, 3);
  for (int c = fromColumn; c != column; c += column > c ? 1 : -1) {
    queue.key(column > c ? kRight : kLeft);
    pause(queue, 1, 2);
  }
  for (int r = fromRow; r != row; r += row > r ? 1 : -1) {
    queue.key(row > r ? kDown : kUp);
    pause(queue, 1, 2);
  }
  queue.key(kEnter);
  pause(queue, 2, 4);
}

// Either of the two ways: Backspace or the right button alone.
void RandomPlayer::putDown(const game::Game& game, InputQueue& queue) {
  const bool byKey = chance(0.5);
  // Every attempt counts as tried, even with no tile carried.
  ++(byKey ? putDowns_.backspace : putDowns_.rightButton).tried;
  // Remembers which way was used, true for Backspace, but only when a tile has left its slot;
  // otherwise there is nothing for notePutDown to check.
  if (game.play.previousSlot != engine::kNoSlot) carriedAtPutDown_ = byKey;
  if (byKey) return queue.key(kBackspace);
  queue.click(kRightButton);
}

// The tile carried at the last put-down has gone when the slot it came from is forgotten.
void RandomPlayer::notePutDown(const game::Game& game) {
  if (carriedAtPutDown_ && game.play.previousSlot == engine::kNoSlot) {
    ++(*carriedAtPutDown_ ? putDowns_.backspace : putDowns_.rightButton).letGo;
  }
  // Cleared whatever the outcome, so an attempt is judged by the very next act and counted as let
  // go at most once.
  carriedAtPutDown_.reset();
}

RandomPlayer::SolvingStep RandomPlayer::solvingStep(const game::Game& game) {
  const engine::GridLayout& grid = engine::gridLayout(game.state.gridIndex);
  const int slots = grid.slotCount();
  const std::vector<int> board = boardOf(game, slots);
  const int selected = game.play.selectedSlot;
  // A selectedSlot outside the board means that no tile is framed.
  const std::optional<int> framed =
      selected < slots ? std::optional<int>(selected) : std::optional<int>();
  if (game.menu.puzzleVariant != 1) return {false, nextClickVariantA(board, framed)};
  const GridShape shape = shapeOf(grid);
  if (framed) return carryingStep(shape, board, *framed, game.play.previousSlot < slots);
  std::vector<int> carriable;
  for (int slot = 0; slot < slots; ++slot) {
    // Offers only tiles that can finish the game by being carried, so the solver does not start
    // with one that would have to be put down again.
    if (solvableCarrying(shape, board, slot)) carriable.push_back(slot);
  }
  // No tile can finish this board: any one taken up, moved a step and put down makes every other
  // one able to.
  if (carriable.empty()) return {false, between(0, slots - 1)};
  return {false, pick(carriable)};
}

RandomPlayer::SolvingStep RandomPlayer::carryingStep(GridShape grid, const std::vector<int>& board,
                                                     int framed, bool moved) {
  // The order of the cases matters: a tile that can finish is carried on, one that cannot is put
  // down if it has moved, and one not yet moved is released by clicking its own slot if another
  // can finish. If none can, it is moved one slot aside, which gives the next act a different
  // board.
  if (solvableCarrying(grid, board, framed)) return {false, carryingClick(grid, board, framed)};
  // A tile that cannot finish the game, as wandering leaves it: put it down and take another.
  if (moved) return {true};
  bool another = false;
  for (int slot = 0; slot < grid.slots() && !another; ++slot) {
    another = solvableCarrying(grid, board, slot);
  }
  if (another) return {false, framed};  // not moved yet: let it go and take another
  const int column = framed % grid.columns;
  // The right neighbour, or the left one in the last column: with 4 columns, slot 5 goes to 6 and
  // slot 7 also to 6. This keeps the step within the row.
  return {false, column + 1 < grid.columns ? framed + 1 : framed - 1};
}

// Follows a plan made once; a board that is not the one the plan expects gets a new plan.
int RandomPlayer::carryingClick(GridShape grid, const std::vector<int>& board, int framed) {
  // The board and the carried tile's slot are compared with what the last step should have left. A
  // lost click, a distraction or a used-up plan therefore leads to a new plan rather than to a
  // wrong move.
  if (board != planBoard_ || framed != planCarried_ || carryPlan_.empty()) {
    carryPlan_ = carryMoves(grid, board, framed);
    // Reversed so that the next move is at the back, where pop_back takes it off.
    std::reverse(carryPlan_.begin(), carryPlan_.end());
  }
  if (carryPlan_.empty()) {
    // In order already, but only a move ends the game: step aside, and the plan steps back.
    const int column = framed % grid.columns;
    return column + 1 < grid.columns ? framed + 1 : framed - 1;
  }
  const int next = carryPlan_.back();
  carryPlan_.pop_back();
  planBoard_ = board;
  // Records the board expected after the click: carrying from slot 1 to slot 2 turns 0 2 1 into 0
  // 1 2 and makes 2 the carried slot.
  std::swap(planBoard_[static_cast<std::size_t>(framed)],
            planBoard_[static_cast<std::size_t>(next)]);
  planCarried_ = next;
  return next;
}

void RandomPlayer::solution(InputQueue& queue) {
  pause(queue, 10, 60);
  if (leaving_) return leave(queue, "Esc on the solution", kEsc);
  if (chance(0.6)) return queue.key(kEnter);
  queue.click(kLeftButton);
}

void RandomPlayer::nameEntry(InputQueue& queue) {
  pause(queue, 5, 30);
  if (leaving_) return leave(queue, "Esc in the name entry", kEsc);
  if (chance(0.08)) {
    queue.hold(chance(0.5) ? kBackspace : letter('W'), between(5, 40));
    return pause(queue, 2, 5);
  }
  // One time in ten the name is left empty and Enter comes at once. The length counts key presses,
  // and as some of them are Backspace the name may come out shorter.
  const int length = chance(0.1) ? 0 : between(1, 20);
  for (int i = 0; i < length; ++i) {
    if (chance(0.1)) {
      queue.key(kBackspace);
    } else {
      // The cast keeps bytes above 0x7F, such as the umlauts, positive where char is signed.
      queue.character(static_cast<std::uint8_t>(kNameCharacters[static_cast<std::size_t>(
          between(0, static_cast<int>(kNameCharacters.size()) - 1))]));
    }
    pause(queue, 1, 3);
  }
  queue.key(kEnter);
  pause(queue, 3, 6);
}

void RandomPlayer::hiscores(ScreenWatch& watch, InputQueue& queue) {
  pause(queue, 10, 80);
  if (leaving_) return leave(queue, "Esc on the hiscore list", kEsc);
  queue.key(pick(std::vector<KeyStroke>{kSpace, kEnter, letter('A')}));
  // Queued behind the key, so the watch is told only after the key has been sent. The call holds a
  // reference, so the watch must live until the queue has run it.
  queue.call([&watch](platform::Pc&) { watch.leaveHiscores(); });
  pause(queue, 5, 10);
}

// Half the time the way is cleared and N tries again; otherwise any key gives the save up.
void RandomPlayer::saveDialog(InputQueue& queue) {
  pause(queue, 10, 40);
  if (chance(0.5)) {
    // The folder is copied into the call, which runs later, and it stands before N so that the way
    // is clear when the game tries again.
    queue.call([folder = saveFolder_](platform::Pc&) { clearTheSaveWay(folder); });
    queue.key(letter('N'));
  } else {
    queue.key(chance(0.5) ? kSpace : letter('J'));
  }
  pause(queue, 10, 20);
}

}  // namespace wtp1::soak

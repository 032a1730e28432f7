/*
 * Runs one round of the puzzle menu per call: it opens a page if asked, copies the half-size
 * picture, handles one input and waits for the button or key to be let go. The preview and in-game
 * pages share a turning drum with three items, while the set-up page moves a box over eight items.
 * Position, page and settings live in the engine's MenuState, so the menu carries on from call to
 * call. MenuPageOf and FlowWord translate between the flow word and the menu's own types on the
 * way in and out.
 */
#include "engine/puzzle_menu.hpp"

#include <algorithm>

#include "engine/clock.hpp"
#include "engine/flow_word.hpp"
#include "engine/poll_key.hpp"
#include "engine/puzzle_menu_screen.hpp"
#include "engine/puzzle_menu_settings.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::engine {

namespace {

using menu_screen::DrumTurn;

// menuPage: the page the flow word opened.
constexpr std::uint8_t kPreviewPage = cmd::PreviewPage;
constexpr std::uint8_t kInGamePage = cmd::GamePage;
constexpr std::uint8_t kSetUpPage = cmd::SetupPage;

// Drum positions 1..30, two rows of the band each; 15 puts the middle item by the triangle.
constexpr std::uint8_t kDrumStart = 15;
// The three items lie ten positions apart, which is why the windows in drumChoice repeat at that
// distance.
constexpr std::uint8_t kDrumPositions = 30;
// Page 3: nine fine positions to an item.
constexpr std::uint8_t kSetUpStart = 32;
// Eight items of nine positions each; it has to follow kItemCount and the factor 9 in
// navigateSetUp.
constexpr std::uint8_t kSetUpPositions = 72;
// Has to agree with kSetUpStart by the rule in navigateSetUp: (32 + 8) / 9 = 4.
constexpr std::uint8_t kItemStart = 4;
constexpr int kItemCount = 8;

// Item numbers without a name here reach the default case of chooseSetUpItem, which handles the
// piece counts.
enum class SetUpItem : int {
  quit = 1,
  variantA = 2,
  variantB = 3,
  startGame = 7,
  newPuzzle = 8,
};

constexpr std::uint16_t kLeftButtonAlone = 1;

struct Input {
  KeyCode key;
  bool leftButton;
};

// PollKey empties the type-ahead buffer, so a second call in the same round would not see the same
// key again. Handlers read once and pass the result on.
Input readInput(platform::Pc& pc) {
  const KeyCode key = PollKey(pc.keyboard);
  return {key, pc.mouse.read().buttons == kLeftButtonAlone};
}

bool choosing(const Input& in) {
  return in.leftButton || in.key == kKeyEnter;
}
bool backKey(KeyCode key) {
  return key == kKeyUp || key == kKeyPgUp;
}
bool forwardKey(KeyCode key) {
  return key == kKeyDown || key == kKeyPgDn;
}

void openPage(EngineContext& engine, MenuPage page) {
  MenuState& menu = engine.menu;
  // Kept before menuPage is overwritten, because ClearForPage needs to know whether the preview
  // was the page on screen.
  const std::uint8_t shownBefore = menu.menuPage;
  menu.menuPage = static_cast<std::uint8_t>(page);
  menu.menuPosition = menu.menuPage == kSetUpPage ? kSetUpStart : kDrumStart;
  menu.settingsItem = kItemStart;

  menu_screen::ClearForPage(engine.pc.vga, shownBefore == kPreviewPage);
  menu_screen::DrawFrames(engine.text, menu.menuPage);
  menu_screen::DrawPageTexts(engine, menu.menuPage);
  if (menu.menuPage == kSetUpPage) {
    menu_screen::DrawItemBox(engine.text, menu.settingsItem);
    menu_settings::DrawSettingsState(engine);
  }
}

// An item counts as beside the triangle from a step before its resting place to two after.
MenuChoice drumChoice(std::uint8_t position) {
  // The resting places are 5, 15 and 25. Between the windows, at 10 for instance, nothing is
  // beside the triangle and choosing has no effect.
  if (position >= 4 && position <= 7) return MenuChoice::Quit;
  if (position >= 14 && position <= 17) return MenuChoice::Back;
  if (position >= 24 && position <= 27) return MenuChoice::Continue;
  return MenuChoice::None;
}

// Position and picture must move together, or the item beside the triangle would not be the one
// drumChoice returns. The position wraps from 30 to 1 and from 1 to 30.
void stepDrum(EngineContext& engine, DrumTurn turn) {
  std::uint8_t& position = engine.menu.menuPosition;
  if (turn == DrumTurn::forward) {
    position = position >= kDrumPositions ? 1 : static_cast<std::uint8_t>(position + 1);
  } else {
    position = position <= 1 ? kDrumPositions : static_cast<std::uint8_t>(position - 1);
  }
  menu_screen::TurnDrum(engine.pc.vga, turn);
}

MenuResult handleDrumPage(EngineContext& engine) {
  const Input in = readInput(engine.pc);
  if (choosing(in)) return {drumChoice(engine.menu.menuPosition)};
  if (in.key == kKeyEsc) return {MenuChoice::Quit};
  const int motion = engine.pc.mouse.readMotion().dy;
  // Mouse motion outranks the keys: with motion 3 and the Up key the drum still goes forward.
  // However large the motion, one call turns it by one step.
  if (motion > 0 || (motion == 0 && forwardKey(in.key))) {
    stepDrum(engine, DrumTurn::forward);
  } else if (motion < 0 || backKey(in.key)) {
    stepDrum(engine, DrumTurn::back);
  }
  return {};
}

MenuResult chooseSetUpItem(EngineContext& engine) {
  MenuState& menu = engine.menu;
  const int item = menu.settingsItem;
  // Quit, start and new puzzle leave at once. The variants and piece counts change the state and
  // fall out of the switch to be redrawn.
  switch (static_cast<SetUpItem>(item)) {
    case SetUpItem::quit:
      return {MenuChoice::Quit};
    case SetUpItem::startGame:
      return {MenuChoice::Start, static_cast<std::int16_t>(menu.pieceCount)};
    case SetUpItem::newPuzzle:
      return {MenuChoice::Back};
    case SetUpItem::variantA:
      menu.puzzleVariant = 0;
      break;
    case SetUpItem::variantB:
      menu.puzzleVariant = 1;
      break;
    default:
      if (item < menu_settings::kFirstCountItem || item > menu_settings::kLastCountItem) return {};
      // The old count must be saved before the new one replaces it, since the redraw takes the
      // highlight off previousPieceCount.
      menu.previousPieceCount = menu.pieceCount;
      menu.pieceCount = menu_settings::NextPieceCount(item, menu.pieceCount);
  }
  menu_settings::DrawSettingsState(engine);
  return {};
}

// Motion moves by fine positions, keys by whole items.
void navigateSetUp(EngineContext& engine, KeyCode key) {
  MenuState& menu = engine.menu;
  const int motion = engine.pc.mouse.readMotion().dy;
  if (motion != 0) {
    const int step = motion > 0 ? 1 : -1;
    // Unlike the drum, this page stops at its ends: position 1 stays 1 and 72 stays 72.
    menu.menuPosition = static_cast<std::uint8_t>(
        std::clamp(menu.menuPosition + step, 1, static_cast<int>(kSetUpPositions)));
  } else {
    int item = menu.settingsItem;
    if (backKey(key)) item = std::max(item - 1, 1);
    if (forwardKey(key)) item = std::min(item + 1, kItemCount);
    // Puts the position on the sixth of the item's nine, 33 for item 4. This also happens in a
    // round with neither motion nor key, so a small movement that has not reached another item is
    // taken back: 35 returns to 33.
    menu.menuPosition = static_cast<std::uint8_t>(9 * std::clamp(item, 1, kItemCount) - 3);
  }
  // Rounds up to the item: 28 to 36 give 4, and 37 gives (37 + 8) / 9 = 5.
  const auto item = static_cast<std::uint8_t>((menu.menuPosition + 8) / 9);
  if (item == menu.settingsItem) return;
  text::DrawContext& draw = engine.draw;
  const std::uint8_t colour = draw.fgColour;
  // Drawing the old box again in colour 0 wipes it out. This must happen while settingsItem still
  // names the old item, and the colour must be back before the new box is drawn.
  draw.fgColour = 0;
  menu_screen::DrawItemBox(engine.text, menu.settingsItem);
  draw.fgColour = colour;
  menu.settingsItem = item;
  menu_screen::DrawItemBox(engine.text, menu.settingsItem);
}

MenuResult handleSetUpPage(EngineContext& engine) {
  const Input in = readInput(engine.pc);
  if (choosing(in)) return chooseSetUpItem(engine);
  if (in.key == kKeyEsc) return {MenuChoice::Quit};
  navigateSetUp(engine, in.key);
  return {};
}

// The port's last byte tells whether the key still down is the one that acted.
bool enterOrEscHeld(platform::Keyboard& keyboard) {
  std::uint8_t code = keyboard.readDataPort();
  // The keypad's Enter sends a prefix byte before its code, so one more read is needed to get the
  // code itself.
  if (code == platform::scan::kExtendedPrefix) code = keyboard.readDataPort();
  return (code == platform::scan::kEnter || code == platform::scan::kEsc) && keyboard.isHeld(code);
}

// So that one click or one press acts once; every round polls, so time passes.
void waitForRelease(platform::Pc& pc) {
  while (true) {
    // Reading through readInput also throws away keys typed during the wait, so they do not act in
    // the next round.
    const Input in = readInput(pc);
    if (!in.leftButton && !enterOrEscHeld(pc.keyboard)) return;
  }
}

}  // namespace

MenuResult PuzzleMenu(EngineContext& engine, std::optional<MenuPage> opening) {
  // Without a page to open, the page, position and box of the last call stay in force.
  if (opening) openPage(engine, *opening);
  menu_screen::CopyHalfSizePicture(engine.pc.vga);
  MenuResult result;
  if (engine.menu.menuPage == kSetUpPage) {
    result = handleSetUpPage(engine);
  } else {
    // The clock is advanced on the in-game page only, once per call; the preview and set-up pages
    // leave it alone.
    if (engine.menu.menuPage == kInGamePage) AdvanceClock(engine);
    result = handleDrumPage(engine);
  }
  waitForRelease(engine.pc);
  return result;
}

std::optional<MenuPage> MenuPageOf(std::int16_t command) {
  if (command == cmd::MenuOpen) return std::nullopt;
  if (command == cmd::GamePage) return MenuPage::InGame;
  if (command == cmd::SetupPage) return MenuPage::SetUp;
  // Any other value, an end code for instance, opens the preview.
  return MenuPage::Preview;
}

std::int16_t FlowWord(const MenuResult& result) {
  switch (result.choice) {
    case MenuChoice::Quit:
      return cmd::Quit;
    case MenuChoice::Back:
      return cmd::Back;
    case MenuChoice::Continue:
      return cmd::Continue;
    case MenuChoice::Start:
      // The count travels inside the word: 16 pieces give 116.
      return static_cast<std::int16_t>(cmd::StartBase + result.pieceCount);
    case MenuChoice::None:
      break;
  }
  // No choice yields MenuOpen, which MenuPageOf turns into no page to open; handed back in, the
  // word continues the same page.
  return cmd::MenuOpen;
}

}  // namespace wtp1::engine

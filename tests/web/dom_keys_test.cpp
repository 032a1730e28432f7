// The page and the window put the same PC key at the same place of the host's keyboard.
#include "web/dom_keys.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "desktop/sdl_keys.hpp"

namespace wtp1::web {
namespace {

// One physical key under its two names: the code string a browser reports and the SDL scancode.
// Both name a position and not the character printed there, so KeyQ is the same place on any
// keyboard layout.
struct Place {
  std::string_view dom;
  SDL_Scancode sdl;
};

// Runs of neighbouring keys stand here by their ends, such as Digit1 and Digit0, KeyQ and KeyP, or
// F1 and F10; the keys between them are not compared. A key added to both mappings needs its own
// row to be covered.
constexpr Place kPlaces[] = {
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Digit1", SDL_SCANCODE_1},
    {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"KeyQ", SDL_SCANCODE_Q},
    {"KeyP", SDL_SCANCODE_P},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Enter", SDL_SCANCODE_RETURN},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"KeyA", SDL_SCANCODE_A},
    {"KeyL", SDL_SCANCODE_L},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"KeyZ", SDL_SCANCODE_Z},
    {"KeyM", SDL_SCANCODE_M},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"Space", SDL_SCANCODE_SPACE},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"F1", SDL_SCANCODE_F1},
    {"F10", SDL_SCANCODE_F10},
    {"F11", SDL_SCANCODE_F11},
    {"F12", SDL_SCANCODE_F12},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"AltRight", SDL_SCANCODE_RALT},
    {"Home", SDL_SCANCODE_HOME},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"End", SDL_SCANCODE_END},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE},
};

// Checks the two mappings against each other, so no scan code number is written down here. The
// trace names the place in any failure.
TEST(DomKeysTest, EveryPlaceGivesTheKeyTheWindowGives) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.dom);
    const auto fromDom = pcKeyFromDomCode(place.dom);
    const auto fromSdl = host::pcKeyFromSdl(place.sdl);
    // Both results are optional and are dereferenced below, so a missing one ends the test here,
    // before the remaining places are tried.
    ASSERT_TRUE(fromDom.has_value());
    ASSERT_TRUE(fromSdl.has_value());
    EXPECT_EQ(fromDom->scanCode, fromSdl->scanCode);
    // The flag matters for pairs such as Enter and NumpadEnter or ControlLeft and ControlRight,
    // which share a scan code on a PC keyboard and differ only in the extended prefix.
    EXPECT_EQ(fromDom->extended, fromSdl->extended);
  }
}

TEST(DomKeysTest, KeysThePcKeyboardLacksAndMisspelledCodesGiveNone) {
  // MetaLeft and ContextMenu are real browser codes that must still give no key. The others check
  // that matching is exact: keya differs from KeyA in case, Key lacks its letter, and F13 lies one
  // past the last function key in the table.
  for (const std::string_view code : {"MetaLeft", "ContextMenu", "keya", "", "Key", "F13"}) {
    EXPECT_FALSE(pcKeyFromDomCode(code).has_value()) << code;
  }
}

}  // namespace
}  // namespace wtp1::web

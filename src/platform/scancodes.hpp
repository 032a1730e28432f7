#pragma once
// The PC keyboard's set 1 make codes (the release code is the make code + 0x80), the characters
// of the US layout, and the key names of the headless host's scripts.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace wtp1::platform {

// The characters the BIOS gives for the control keys.
namespace ascii {
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kEnter = 0x0D;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kSpace = 0x20;
}  // namespace ascii

namespace scan {
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kDigit1 = 0x02;  // 1..9 follow in order, then 0
inline constexpr std::uint8_t kDigit0 = 0x0B;
inline constexpr std::uint8_t kMinus = 0x0C;
inline constexpr std::uint8_t kEquals = 0x0D;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kQ = 0x10;
inline constexpr std::uint8_t kW = 0x11;
inline constexpr std::uint8_t kE = 0x12;
inline constexpr std::uint8_t kR = 0x13;
inline constexpr std::uint8_t kT = 0x14;
inline constexpr std::uint8_t kY = 0x15;
inline constexpr std::uint8_t kU = 0x16;
inline constexpr std::uint8_t kI = 0x17;
inline constexpr std::uint8_t kO = 0x18;
inline constexpr std::uint8_t kP = 0x19;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kCtrl = 0x1D;  // with the E0h prefix: the right Ctrl
inline constexpr std::uint8_t kA = 0x1E;
inline constexpr std::uint8_t kS = 0x1F;
inline constexpr std::uint8_t kD = 0x20;
inline constexpr std::uint8_t kF = 0x21;
inline constexpr std::uint8_t kG = 0x22;
inline constexpr std::uint8_t kH = 0x23;
inline constexpr std::uint8_t kJ = 0x24;
inline constexpr std::uint8_t kK = 0x25;
inline constexpr std::uint8_t kL = 0x26;
inline constexpr std::uint8_t kLeftShift = 0x2A;
inline constexpr std::uint8_t kZ = 0x2C;
inline constexpr std::uint8_t kX = 0x2D;
inline constexpr std::uint8_t kC = 0x2E;
inline constexpr std::uint8_t kV = 0x2F;
inline constexpr std::uint8_t kB = 0x30;
inline constexpr std::uint8_t kN = 0x31;
inline constexpr std::uint8_t kM = 0x32;
inline constexpr std::uint8_t kRightShift = 0x36;
inline constexpr std::uint8_t kAlt = 0x38;  // with the E0h prefix: the right Alt
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kCapsLock = 0x3A;
inline constexpr std::uint8_t kF1 = 0x3B;  // F2..F10 follow in order
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kNumLock = 0x45;
inline constexpr std::uint8_t kScrollLock = 0x46;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;
inline constexpr std::uint8_t kF11 = 0x57;
inline constexpr std::uint8_t kF12 = 0x58;

// The byte the controller sends before the codes of the grey keys.
inline constexpr std::uint8_t kExtendedPrefix = 0xE0;
inline constexpr std::uint8_t kReleaseBit = 0x80;
}  // namespace scan

// What a key types on the US layout without and with Shift; 0 for none. The keypad gives the
// NumLock-off reading: its digits only with Shift.
struct KeyCharacters {
  char normal;
  char shifted;
};

// clang-format off
inline constexpr std::array<KeyCharacters, 0x59> kUsLayout = {{
    {0, 0},       {27, 27},     {'1', '!'},   {'2', '@'},   {'3', '#'},   {'4', '$'},
    {'5', '%'},   {'6', '^'},   {'7', '&'},   {'8', '*'},   {'9', '('},   {'0', ')'},
    {'-', '_'},   {'=', '+'},   {8, 8},       {9, 0},       {'q', 'Q'},   {'w', 'W'},
    {'e', 'E'},   {'r', 'R'},   {'t', 'T'},   {'y', 'Y'},   {'u', 'U'},   {'i', 'I'},
    {'o', 'O'},   {'p', 'P'},   {'[', '{'},   {']', '}'},   {13, 13},     {0, 0},
    {'a', 'A'},   {'s', 'S'},   {'d', 'D'},   {'f', 'F'},   {'g', 'G'},   {'h', 'H'},
    {'j', 'J'},   {'k', 'K'},   {'l', 'L'},   {';', ':'},   {'\'', '"'},  {'`', '~'},
    {0, 0},       {'\\', '|'},  {'z', 'Z'},   {'x', 'X'},   {'c', 'C'},   {'v', 'V'},
    {'b', 'B'},   {'n', 'N'},   {'m', 'M'},   {',', '<'},   {'.', '>'},   {'/', '?'},
    {0, 0},       {'*', '*'},   {0, 0},       {' ', ' '},   {0, 0},       {0, 0},
    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, '7'},
    {0, '8'},     {0, '9'},     {'-', '-'},   {0, '4'},     {0, '5'},     {0, '6'},
    {'+', '+'},   {0, '1'},     {0, '2'},     {0, '3'},     {0, '0'},     {0, '.'},
    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
}};
// clang-format on

static_assert(kUsLayout[scan::kA].normal == 'a' && kUsLayout[scan::kSpace].normal == ' ' &&
              kUsLayout[scan::kDel].shifted == '.' && kUsLayout[scan::kF12].normal == 0);

struct KeyName {
  std::uint8_t scanCode;
  bool extended;  // a grey key, sent with the E0h prefix

  friend constexpr bool operator==(const KeyName&, const KeyName&) = default;
};

namespace detail {

constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

struct NamedKey {
  std::string_view name;
  KeyName key;
};

inline constexpr std::array<NamedKey, 31> kNamedKeys = {{
    {"Enter", {scan::kEnter, false}},
    {"Esc", {scan::kEsc, false}},
    {"Space", {scan::kSpace, false}},
    {"Backspace", {scan::kBackspace, false}},
    {"Tab", {scan::kTab, false}},
    {"Up", {scan::kUp, true}},
    {"Down", {scan::kDown, true}},
    {"Left", {scan::kLeft, true}},
    {"Right", {scan::kRight, true}},
    {"PgUp", {scan::kPgUp, true}},
    {"PgDn", {scan::kPgDn, true}},
    {"Home", {scan::kHome, true}},
    {"End", {scan::kEnd, true}},
    {"Ins", {scan::kIns, true}},
    {"Del", {scan::kDel, true}},
    {"F1", {scan::kF1, false}},
    {"F2", {scan::kF1 + 1, false}},
    {"F3", {scan::kF1 + 2, false}},
    {"F4", {scan::kF1 + 3, false}},
    {"F5", {scan::kF1 + 4, false}},
    {"F6", {scan::kF1 + 5, false}},
    {"F7", {scan::kF1 + 6, false}},
    {"F8", {scan::kF1 + 7, false}},
    {"F9", {scan::kF1 + 8, false}},
    {"F10", {scan::kF10, false}},
    {"F11", {scan::kF11, false}},
    {"F12", {scan::kF12, false}},
    {"Shift", {scan::kLeftShift, false}},
    {"Ctrl", {scan::kCtrl, false}},
    {"Alt", {scan::kAlt, false}},
    {"CapsLock", {scan::kCapsLock, false}},
}};

// The key of the main block that types c, unshifted or shifted.
constexpr std::optional<std::pair<std::uint8_t, bool>> mainBlockKey(char c) {
  for (std::uint8_t code = scan::kEsc; code <= scan::kSpace; ++code) {
    if (code == 0x37) continue;  // the keypad's '*': the main block has its own
    if (kUsLayout[code].normal == c) return std::pair{code, false};
    if (kUsLayout[code].shifted == c) return std::pair{code, true};
  }
  return std::nullopt;
}

}  // namespace detail

// A key by the name a script uses: a letter, a digit, or one of the names above, in any case;
// Shift, Ctrl and Alt are the left ones.
constexpr std::optional<KeyName> keyByName(std::string_view name) {
  if (name.size() == 1) {
    const char c = detail::lowerAscii(name[0]);
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return std::nullopt;
    return KeyName{detail::mainBlockKey(c)->first, false};
  }
  for (const detail::NamedKey& named : detail::kNamedKeys) {
    if (detail::equalsIgnoringCase(named.name, name)) return named.key;
  }
  return std::nullopt;
}

// The key that types an ASCII character on the US layout, and whether it needs Shift; nullopt
// for characters that no key types alone (umlauts, control characters other than Backspace,
// Tab, Enter and Esc).
constexpr std::optional<std::pair<std::uint8_t, bool>> scanCodeForCharacter(std::uint8_t cp437) {
  if (cp437 == 0 || cp437 >= 0x80) return std::nullopt;
  return detail::mainBlockKey(static_cast<char>(cp437));
}

}  // namespace wtp1::platform

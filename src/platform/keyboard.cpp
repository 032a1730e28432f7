/*
 * Turns key events into what a program reads from the type-ahead buffer and from the data port. A
 * press first marks the key held and replaces the port's bytes; then biosEntry picks the grey,
 * Alt, Ctrl or plain lookup from the held keys, and its entry, if there is one, joins the buffer.
 * Buffer and port are drained apart: reading one leaves the other as it was. Polls that find
 * nothing new hand control to the scheduler.
 */
#include "platform/keyboard.hpp"

#include <algorithm>

#include "platform/scancodes.hpp"

namespace wtp1::platform {

namespace {

constexpr std::uint8_t kMaxMakeCode = 0x7F;

struct Modifiers {
  bool shift;
  bool ctrl;
  bool alt;
  bool capsLock;
};

constexpr bool inLayout(std::uint8_t code) {
  return code < kUsLayout.size();
}

constexpr bool isLetter(std::uint8_t code) {
  return inLayout(code) && kUsLayout[code].normal >= 'a' && kUsLayout[code].normal <= 'z';
}

constexpr bool isFunctionKey(std::uint8_t code) {
  return code >= scan::kF1 && code <= scan::kF10;
}

// The keypad's cursor keys (NumLock off) and their grey twins.
constexpr bool isCursorKey(std::uint8_t code) {
  return code >= scan::kHome && code <= scan::kDel && code != 0x4A && code != 0x4C && code != 0x4E;
}

// Takes an int because the callers' sums on a scan code are ints; the largest here, 0x8C for
// Alt+F12, still fits a byte.
constexpr KeyEntry extendedKey(int biosScanCode) {
  return KeyEntry{static_cast<std::uint8_t>(biosScanCode), 0};
}

// F11 and F12 came with the 101-key keyboard; the BIOS gives them scan codes of their own.
constexpr std::optional<KeyEntry> f11F12(std::uint8_t code, int base) {
  if (code == scan::kF11) return extendedKey(base);
  if (code == scan::kF12) return extendedKey(base + 1);
  return std::nullopt;
}

std::optional<KeyEntry> altEntry(std::uint8_t code) {
  if (isLetter(code)) return extendedKey(code);
  // The top row moves as a block: the 1 key, scan code 0x02, becomes 0x78.
  if (code >= scan::kDigit1 && code <= scan::kEquals) return extendedKey(code + 0x76);
  if (isFunctionKey(code)) return extendedKey(code - scan::kF1 + 0x68);
  if (code == scan::kSpace) return KeyEntry{code, ' '};
  return f11F12(code, 0x8B);
}

std::optional<KeyEntry> ctrlCursorEntry(std::uint8_t code) {
  switch (code) {
    case scan::kHome:
      return extendedKey(0x77);
    case scan::kPgUp:
      return extendedKey(0x84);
    case scan::kLeft:
      return extendedKey(0x73);
    case scan::kRight:
      return extendedKey(0x74);
    case scan::kEnd:
      return extendedKey(0x75);
    case scan::kPgDn:
      return extendedKey(0x76);
    default:
      return std::nullopt;
  }
}

std::optional<KeyEntry> ctrlEntry(std::uint8_t code) {
  if (isLetter(code)) {
    // The low five bits of the lower-case letter are its control code: 'c' is 0x63, which gives
    // 0x03.
    return KeyEntry{code, static_cast<std::uint8_t>(kUsLayout[code].normal & 0x1F)};
  }
  if (isFunctionKey(code)) return extendedKey(code - scan::kF1 + 0x5E);
  struct Control {
    std::uint8_t code;
    std::uint8_t character;
  };
  static constexpr std::array<Control, 10> kControls = {{{scan::kEsc, 0x1B},
                                                         {scan::kDigit1 + 1, 0x00},
                                                         {scan::kDigit1 + 5, 0x1E},
                                                         {scan::kMinus, 0x1F},
                                                         {scan::kBackspace, 0x7F},
                                                         {0x1A, 0x1B},
                                                         {0x1B, 0x1D},
                                                         {scan::kEnter, 0x0A},
                                                         {0x2B, 0x1C},
                                                         {scan::kSpace, ' '}}};
  // Success is judged by the search and not by the character, since Ctrl+2 has a valid entry whose
  // character is 0.
  const auto* found = std::find_if(kControls.begin(), kControls.end(),
                                   [code](const Control& c) { return c.code == code; });
  if (found != kControls.end()) return KeyEntry{code, found->character};
  if (const auto cursor = ctrlCursorEntry(code)) return cursor;
  return f11F12(code, 0x89);
}

std::optional<KeyEntry> plainEntry(std::uint8_t code, const Modifiers& m) {
  // Shift moves F1 to F10 up by 0x19: F1 goes from 0x3B to 0x54.
  if (isFunctionKey(code)) return extendedKey(m.shift ? code - scan::kF1 + 0x54 : code);
  if (const auto f = f11F12(code, m.shift ? 0x87 : 0x85)) return f;
  if (!inLayout(code)) return std::nullopt;
  // Shift and Caps Lock cancel each other on letters, so Shift+A under the lock types 'a'; other
  // keys heed Shift alone.
  const bool upper = isLetter(code) ? m.shift != m.capsLock : m.shift;
  const char c = upper ? kUsLayout[code].shifted : kUsLayout[code].normal;
  // A 0 in the layout means no character for this shift state; cursor keys and Tab then give an
  // extended entry, the rest nothing.
  if (c != 0) return KeyEntry{code, static_cast<std::uint8_t>(c)};
  if (isCursorKey(code) || code == scan::kTab) return extendedKey(code);  // Shift+Tab: back tab
  return std::nullopt;
}

// The grey keys: the cursor block ignores Shift, grey Enter and '/' type as their twins.
std::optional<KeyEntry> greyEntry(std::uint8_t code, const Modifiers& m) {
  if (m.alt) return std::nullopt;  // only the enhanced BIOS calls report these
  if (isCursorKey(code)) return m.ctrl ? ctrlCursorEntry(code) : extendedKey(code);
  if (code == scan::kEnter) return KeyEntry{code, static_cast<std::uint8_t>(m.ctrl ? 0x0A : 0x0D)};
  if (code == 0x35 && !m.ctrl) return KeyEntry{code, '/'};
  return std::nullopt;
}

}  // namespace

std::optional<KeyEntry> Keyboard::peekKey() {
  if (count_ == 0) {
    // The result stays empty even if a key arrives during this poll; the next call finds it.
    scheduler_.idlePoll();
    return std::nullopt;
  }
  return buffer_[head_];
}

std::optional<KeyEntry> Keyboard::takeKey() {
  const auto key = peekKey();
  if (key) {
    head_ = (head_ + 1) % kBufferSize;
    --count_;
  }
  return key;
}

std::optional<KeyEntry> Keyboard::takeKeyWhileBusy() {
  if (count_ == 0) {
    scheduler_.busyPoll();
    return std::nullopt;
  }
  return takeKey();
}

KeyEntry Keyboard::readKey() {
  while (true) {
    // Each empty turn goes through peekKey's idlePoll, so the wait ends only once a key is in the
    // buffer.
    if (const auto key = takeKey()) return *key;
  }
}

std::uint8_t Keyboard::readDataPort() {
  if (portBytesRead_ < portByteCount_) {
    portValue_ = portBytes_[portBytesRead_++];
    return portValue_;
  }
  // An event that comes during this poll does not change portValue_, which is set only when a new
  // byte is read; the caller sees it at the next read.
  scheduler_.idlePoll();
  return portValue_;
}

bool Keyboard::held(std::uint8_t scanCode, bool extended) const {
  // Both tables have 128 entries, so higher codes must stop here; release relies on this before it
  // indexes them.
  if (scanCode > kMaxMakeCode) return false;
  return extended ? heldExtended_[scanCode] : held_[scanCode];
}

bool Keyboard::isHeld(std::uint8_t scanCode) const {
  return held(scanCode, false) || held(scanCode, true);
}

bool Keyboard::anyKeyHeld() const {
  return std::any_of(held_.begin(), held_.end(), [](bool h) { return h; }) ||
         std::any_of(heldExtended_.begin(), heldExtended_.end(), [](bool h) { return h; });
}

void Keyboard::press(std::uint8_t scanCode, bool extended) {
  if (!registerPress(scanCode, extended)) return;
  if (const auto entry = biosEntry(scanCode, extended)) putInBuffer(*entry);
}

void Keyboard::pressWithCharacter(std::uint8_t scanCode, bool extended, std::uint8_t cp437) {
  // The character is buffered even when registerPress refuses the code; the entry then carries
  // scan code 0.
  const bool isKey = registerPress(scanCode, extended);
  putInBuffer(KeyEntry{isKey ? scanCode : std::uint8_t{0}, cp437});
}

void Keyboard::pressWithoutCharacter(std::uint8_t scanCode, bool extended) {
  registerPress(scanCode, extended);
}

void Keyboard::release(std::uint8_t scanCode, bool extended) {
  if (scanCode == 0 || !held(scanCode, extended)) return;  // a key that is not down cannot rise
  (extended ? heldExtended_ : held_)[scanCode] = false;
  sendKeyEvent(static_cast<std::uint8_t>(scanCode | scan::kReleaseBit), extended);
}

// Caps Lock must be judged before the held flag is set: afterwards the first press would look like
// a repeat, and the lock would never toggle.
bool Keyboard::registerPress(std::uint8_t scanCode, bool extended) {
  if (scanCode == 0 || scanCode > kMaxMakeCode) return false;
  // The BIOS toggles the lock on the first make only, not on the typematic repeats.
  if (scanCode == scan::kCapsLock && !extended && !held_[scanCode]) capsLock_ = !capsLock_;
  (extended ? heldExtended_ : held_)[scanCode] = true;
  sendKeyEvent(scanCode, extended);
  return true;
}

// Like the real port, it shows the newest key event: on a PC the keyboard interrupt has long
// taken the earlier bytes away, and only an extended key's prefix can be caught before its code.
void Keyboard::sendKeyEvent(std::uint8_t code, bool extended) {
  // Unread bytes of the last event are dropped here, so two slots are enough for a prefix and a
  // code.
  portByteCount_ = 0;
  portBytesRead_ = 0;
  if (extended) portBytes_[portByteCount_++] = scan::kExtendedPrefix;
  portBytes_[portByteCount_++] = code;
}

void Keyboard::putInBuffer(KeyEntry entry) {
  if (count_ == kBufferSize) return;  // the BIOS would beep; the key is lost
  // The slot wraps: head_ 14 with 3 keys waiting gives 17 % 16 = 1. So flushBuffer can leave head_
  // where it is.
  buffer_[(head_ + count_) % kBufferSize] = entry;
  ++count_;
}

std::optional<KeyEntry> Keyboard::biosEntry(std::uint8_t scanCode, bool extended) const {
  const Modifiers m{
      .shift = held(scan::kLeftShift, false) || held(scan::kRightShift, false),
      .ctrl = isHeld(scan::kCtrl),
      .alt = isHeld(scan::kAlt),
      .capsLock = capsLock_,
  };
  // The order decides when several modifiers are down: Alt beats Ctrl, and Ctrl beats Shift. Grey
  // keys branch off first because their codes are the same as those of their twins.
  if (extended) return greyEntry(scanCode, m);
  if (m.alt) return altEntry(scanCode);
  if (m.ctrl) return ctrlEntry(scanCode);
  return plainEntry(scanCode, m);
}

}  // namespace wtp1::platform

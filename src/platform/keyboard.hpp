#pragma once
// The keyboard as a DOS program sees it: the BIOS type-ahead buffer (INT 16h) and the keyboard
// controller's data port 60h. The front end presses and releases keys; the game polls.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/time.hpp"

namespace wtp1::platform {

// One entry of the type-ahead buffer, as INT 16h AH=00h returns it: AH the scan code, AL the
// character, 0 for the extended keys (arrows, F-keys, Home, End, PgUp, PgDn, Ins, Del).
struct KeyEntry {
  std::uint8_t scanCode = 0;
  std::uint8_t character = 0;

  friend constexpr bool operator==(const KeyEntry&, const KeyEntry&) = default;
};

class Keyboard {
 public:
  static constexpr std::size_t kBufferSize = 16;
  // At start the port still holds the release of the Enter that started the program.
  static constexpr std::uint8_t kInitialPortValue = 0x9C;

  explicit Keyboard(Scheduler& scheduler) : scheduler_(scheduler) {}

  // BIOS side. peekKey and takeKey let time pass when the buffer is empty; readKey waits.
  std::optional<KeyEntry> peekKey();
  std::optional<KeyEntry> takeKey();
  KeyEntry readKey();
  // For a loop that works between its polls: an empty buffer costs no extra time.
  std::optional<KeyEntry> takeKeyWhileBusy();
  void flushBuffer() { count_ = 0; }

  // Port 60h: the next byte the controller sent since the last read; when nothing new came, the
  // last byte again, and a little time passes.
  std::uint8_t readDataPort();

  bool isHeld(std::uint8_t scanCode) const;
  bool anyKeyHeld() const;

  // Front-end side. A press of a key already held is a typematic repeat, as on a PC.
  void press(std::uint8_t scanCode, bool extended);
  // The same, but the character comes from the front end's text input, already in code page 437
  // (umlauts, the host's layout). Scan code 0 is a character without a key.
  void pressWithCharacter(std::uint8_t scanCode, bool extended, std::uint8_t cp437);
  // The key's make code alone, nothing in the type-ahead buffer: a dead key of the host's layout.
  void pressWithoutCharacter(std::uint8_t scanCode, bool extended);
  void release(std::uint8_t scanCode, bool extended);

  // The program reads a line of text just now (a name): a front end whose keyboard shows on the
  // screen may bring it up. Keys arrive as always.
  void setTextWanted(bool wanted) { textWanted_ = wanted; }
  bool textWanted() const { return textWanted_; }

 private:
  void sendKeyEvent(std::uint8_t code, bool extended);
  // Updates the held keys and the locks; false when the press is no key at all.
  bool registerPress(std::uint8_t scanCode, bool extended);
  void putInBuffer(KeyEntry entry);
  bool held(std::uint8_t scanCode, bool extended) const;
  std::optional<KeyEntry> biosEntry(std::uint8_t scanCode, bool extended) const;

  Scheduler& scheduler_;

  std::array<KeyEntry, kBufferSize> buffer_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;

  // The bytes of the newest key event not yet read: a prefix and a code at most.
  std::array<std::uint8_t, 2> portBytes_{};
  std::size_t portByteCount_ = 0;
  std::size_t portBytesRead_ = 0;
  std::uint8_t portValue_ = kInitialPortValue;

  std::array<bool, 128> held_{};
  std::array<bool, 128> heldExtended_{};
  bool capsLock_ = false;
  bool textWanted_ = false;
};

// Text is wanted while it lives, however the reading ends.
class TextEntry {
 public:
  explicit TextEntry(Keyboard& keyboard) : keyboard_(keyboard) { keyboard_.setTextWanted(true); }
  ~TextEntry() { keyboard_.setTextWanted(false); }
  TextEntry(const TextEntry&) = delete;
  TextEntry& operator=(const TextEntry&) = delete;

 private:
  Keyboard& keyboard_;
};

}  // namespace wtp1::platform

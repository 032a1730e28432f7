/*
 * Presses and releases keys on a Keyboard and checks what a program then sees: the buffer of typed
 * keys, the raw bytes of the data port and the held state. A poll that finds nothing new moves the
 * virtual clock on by kPollStep. The tests that wait rely on this: as time advances, a scripted
 * host attached to the machine presses or releases the keys being waited for. The last test covers
 * key names alone.
 */
#include "platform/keyboard.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.hpp"
#include "platform/machine.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::platform {
namespace {

// A front end that does what it was told at the moments it was told.
class TimedHost final : public HostHooks {
 public:
  // Actions have to be added in order of time, because only the next one in line is looked at; a
  // later entry with an earlier time would wait behind it.
  void at(PitTime t, std::function<void()> action) { actions_.push_back({t, std::move(action)}); }
  // Runs what is due, several actions in one call if time has jumped. next_ moves on before the
  // action is called, so an action runs once even if it leads back into service.
  void service(PitTime now) override {
    while (next_ < actions_.size() && actions_[next_].first <= now) actions_[next_++].second();
  }
  PitTime nextDeadline(PitTime) const override {
    return next_ < actions_.size() ? actions_[next_].first : kPitNever;
  }

 private:
  std::vector<std::pair<PitTime, std::function<void()>>> actions_;
  std::size_t next_ = 0;
};

class KeyboardTest : public testing::Test {
 protected:
  void tap(std::uint8_t code, bool extended = false) {
    keyboard.press(code, extended);
    keyboard.release(code, extended);
  }

  // The last takeKey finds the buffer empty, which itself costs a poll step, so this must not
  // stand between two clock readings that are to be equal.
  std::vector<KeyEntry> takeAll() {
    std::vector<KeyEntry> keys;
    while (const auto key = keyboard.takeKey()) keys.push_back(*key);
    return keys;
  }

  // The order matters: the machine is built on the clock and the keyboard on the machine.
  VirtualClock clock;
  Machine machine{clock};
  Keyboard keyboard{machine};
};

TEST_F(KeyboardTest, BufferKeepsSixteenKeysInOrderAndDropsTheRest) {
  const std::string letters = "qwertyuiopasdfghj";  // 17 keys
  // The first 16 keys fill the buffer and the 17th, j, is dropped: the oldest keys stay, not the
  // newest.
  for (const char c : letters) tap(scanCodeForCharacter(c)->first);
  const std::vector<KeyEntry> keys = takeAll();
  ASSERT_EQ(keys.size(), Keyboard::kBufferSize);
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].character, letters[i]);

  // Taking keys makes room again, also across the wrap of the ring.
  for (int round = 0; round < 3; ++round) {
    tap(scan::kA);
    tap(scan::kB);
    EXPECT_EQ(keyboard.takeKey(), (KeyEntry{scan::kA, 'a'}));
    EXPECT_EQ(keyboard.takeKey(), (KeyEntry{scan::kB, 'b'}));
  }
}

struct TranslationCase {
  const char* what;
  std::vector<KeyName> held;  // pressed before, in order, and kept down
  bool capsLock;
  KeyName key;
  std::optional<KeyEntry> expected;
};

// GoogleTest finds this by argument type and prints the name of the case instead of its raw bytes.
void PrintTo(const TranslationCase& c, std::ostream* os) {
  *os << c.what;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one of KeyboardTest.
class KeyTranslationTest : public KeyboardTest,
                           public testing::WithParamInterface<TranslationCase> {};

TEST_P(KeyTranslationTest, GivesTheBiosEntry) {
  const TranslationCase& c = GetParam();
  // Caps Lock is tapped and so toggled, while the modifiers stay down. The key itself is not
  // released, so the entry has to come from the press alone.
  if (c.capsLock) tap(scan::kCapsLock);
  for (const KeyName& k : c.held) keyboard.press(k.scanCode, k.extended);
  keyboard.press(c.key.scanCode, c.key.extended);
  const std::vector<KeyEntry> keys = takeAll();
  if (c.expected) {
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], *c.expected);
  } else {
    EXPECT_TRUE(keys.empty());
  }
}

// The flag marks an extended key: the right Ctrl and Alt share the scan code of the left ones and
// differ in it alone, while the two Shifts have codes of their own.
constexpr KeyName kLShift{scan::kLeftShift, false};
constexpr KeyName kRShift{scan::kRightShift, false};
constexpr KeyName kLCtrl{scan::kCtrl, false};
constexpr KeyName kRCtrl{scan::kCtrl, true};
constexpr KeyName kLAlt{scan::kAlt, false};
constexpr KeyName kRAlt{scan::kAlt, true};
constexpr KeyName plain(std::uint8_t code) {
  return {code, false};
}
constexpr KeyName grey(std::uint8_t code) {
  return {code, true};
}

// An entry is scan code and character, with character 0 for keys that type none. Caps Lock cancels
// out with Shift on a letter and leaves digits alone. Ctrl turns a letter into its place in the
// alphabet, so a gives 1 and z gives 26. Alt wins over Ctrl. Modifiers can change the scan code
// too: F1 is 0x3B, but 0x54 with Shift, 0x5E with Ctrl and 0x68 with Alt, which adds 25, 35 and
// 45.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTranslationTest,
    testing::Values(
        TranslationCase{"h", {}, false, plain(scan::kH), KeyEntry{0x23, 'h'}},
        TranslationCase{"Shift h", {kLShift}, false, plain(scan::kH), KeyEntry{0x23, 'H'}},
        TranslationCase{"right Shift h", {kRShift}, false, plain(scan::kH), KeyEntry{0x23, 'H'}},
        TranslationCase{"Caps h", {}, true, plain(scan::kH), KeyEntry{0x23, 'H'}},
        TranslationCase{"Caps Shift h", {kLShift}, true, plain(scan::kH), KeyEntry{0x23, 'h'}},
        TranslationCase{"1", {}, false, plain(scan::kDigit1), KeyEntry{0x02, '1'}},
        TranslationCase{"Shift 1", {kLShift}, false, plain(scan::kDigit1), KeyEntry{0x02, '!'}},
        TranslationCase{"Caps 1", {}, true, plain(scan::kDigit1), KeyEntry{0x02, '1'}},
        TranslationCase{"Caps ;", {}, true, plain(0x27), KeyEntry{0x27, ';'}},
        TranslationCase{"Enter", {}, false, plain(scan::kEnter), KeyEntry{0x1C, 13}},
        TranslationCase{"Esc", {}, false, plain(scan::kEsc), KeyEntry{0x01, 27}},
        TranslationCase{"Backspace", {}, false, plain(scan::kBackspace), KeyEntry{0x0E, 8}},
        TranslationCase{"Tab", {}, false, plain(scan::kTab), KeyEntry{0x0F, 9}},
        TranslationCase{"Shift Tab", {kLShift}, false, plain(scan::kTab), KeyEntry{0x0F, 0}},
        TranslationCase{"Space", {}, false, plain(scan::kSpace), KeyEntry{0x39, ' '}},
        TranslationCase{"grey Up", {}, false, grey(scan::kUp), KeyEntry{0x48, 0}},
        TranslationCase{"Shift grey Up", {kLShift}, false, grey(scan::kUp), KeyEntry{0x48, 0}},
        TranslationCase{"keypad Up", {}, false, plain(scan::kUp), KeyEntry{0x48, 0}},
        TranslationCase{"Shift keypad 8", {kLShift}, false, plain(scan::kUp), KeyEntry{0x48, '8'}},
        TranslationCase{"grey PgDn", {}, false, grey(scan::kPgDn), KeyEntry{0x51, 0}},
        TranslationCase{"grey Del", {}, false, grey(scan::kDel), KeyEntry{0x53, 0}},
        TranslationCase{"grey Enter", {}, false, grey(scan::kEnter), KeyEntry{0x1C, 13}},
        TranslationCase{"F1", {}, false, plain(scan::kF1), KeyEntry{0x3B, 0}},
        TranslationCase{"F10", {}, false, plain(scan::kF10), KeyEntry{0x44, 0}},
        TranslationCase{"Shift F1", {kLShift}, false, plain(scan::kF1), KeyEntry{0x54, 0}},
        TranslationCase{"Ctrl F1", {kLCtrl}, false, plain(scan::kF1), KeyEntry{0x5E, 0}},
        TranslationCase{"Alt F1", {kLAlt}, false, plain(scan::kF1), KeyEntry{0x68, 0}},
        TranslationCase{"F12", {}, false, plain(scan::kF12), KeyEntry{0x86, 0}},
        TranslationCase{"Ctrl a", {kLCtrl}, false, plain(scan::kA), KeyEntry{0x1E, 1}},
        TranslationCase{"Ctrl z", {kLCtrl}, false, plain(scan::kZ), KeyEntry{0x2C, 26}},
        TranslationCase{
            "Ctrl Shift a", {kLCtrl, kLShift}, false, plain(scan::kA), KeyEntry{0x1E, 1}},
        TranslationCase{"right Ctrl c", {kRCtrl}, false, plain(scan::kC), KeyEntry{0x2E, 3}},
        TranslationCase{"Ctrl Enter", {kLCtrl}, false, plain(scan::kEnter), KeyEntry{0x1C, 10}},
        TranslationCase{"Ctrl grey Left", {kLCtrl}, false, grey(scan::kLeft), KeyEntry{0x73, 0}},
        TranslationCase{
            "Ctrl 1 types nothing", {kLCtrl}, false, plain(scan::kDigit1), std::nullopt},
        TranslationCase{"Alt x", {kLAlt}, false, plain(scan::kX), KeyEntry{0x2D, 0}},
        TranslationCase{"Caps Alt x", {kLAlt}, true, plain(scan::kX), KeyEntry{0x2D, 0}},
        TranslationCase{"right Alt x", {kRAlt}, false, plain(scan::kX), KeyEntry{0x2D, 0}},
        TranslationCase{"Alt Ctrl x", {kLCtrl, kLAlt}, false, plain(scan::kX), KeyEntry{0x2D, 0}},
        TranslationCase{"Alt 1", {kLAlt}, false, plain(scan::kDigit1), KeyEntry{0x78, 0}},
        TranslationCase{"Alt grey Up", {kLAlt}, false, grey(scan::kUp), std::nullopt},
        TranslationCase{"Shift alone", {}, false, kLShift, std::nullopt},
        TranslationCase{"right Ctrl alone", {}, false, kRCtrl, std::nullopt},
        TranslationCase{"Alt alone", {}, false, kLAlt, std::nullopt},
        TranslationCase{"Caps Lock alone", {}, false, plain(scan::kCapsLock), std::nullopt},
        TranslationCase{"NumLock alone", {}, false, plain(scan::kNumLock), std::nullopt},
        TranslationCase{"unknown key", {}, false, plain(0x70), std::nullopt},
        TranslationCase{"no make code", {}, false, plain(0x9E), std::nullopt},
        TranslationCase{"scan code 0", {}, false, plain(0), std::nullopt}),
    [](const auto& p) {
      // Test names may hold only letters, digits and underscores, so "Ctrl grey Left" becomes
      // Ctrl_grey_Left. The cast is needed because isalnum is undefined for negative values other
      // than EOF.
      std::string name = p.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(KeyboardTest, EveryCharacterWithAKeyIsTypedByThatKey) {
  // The counter is an int because a byte could not reach 256 and end the loop. The range 0x20 to
  // 0x7E and four controls must have a key: 95 + 4 = 99 characters.
  for (int ch = 1; ch < 256; ++ch) {
    const auto key = scanCodeForCharacter(static_cast<std::uint8_t>(ch));
    const bool printable = ch >= 0x20 && ch < 0x7F;
    const bool control = ch == 8 || ch == 9 || ch == 13 || ch == 27;
    ASSERT_EQ(key.has_value(), printable || control) << "character " << ch;
    if (!key) continue;
    // key->second says that the character needs Shift. The single entry expected below also shows
    // that Shift types nothing itself.
    if (key->second) keyboard.press(scan::kLeftShift, false);
    tap(key->first);
    if (key->second) keyboard.release(scan::kLeftShift, false);
    EXPECT_EQ(takeAll(), (std::vector<KeyEntry>{{key->first, static_cast<std::uint8_t>(ch)}}))
        << "character " << ch;
  }
}

// If the repeat toggled too, the lock would be off again at the first A. It is on there, giving
// 'A', and the later tap turns it off, giving 'a'.
TEST_F(KeyboardTest, CapsLockTogglesOnItsFirstMakeOnly) {
  keyboard.press(scan::kCapsLock, false);
  keyboard.press(scan::kCapsLock, false);  // held: the typematic repeat
  keyboard.release(scan::kCapsLock, false);
  tap(scan::kA);
  tap(scan::kCapsLock);
  tap(scan::kA);
  EXPECT_EQ(takeAll(), (std::vector<KeyEntry>{{scan::kA, 'A'}, {scan::kA, 'a'}}));
}

// A press of a key that is already down counts as a repeat: it puts a new byte on the port and
// another entry in the buffer, so three presses without a release give three keys.
TEST_F(KeyboardTest, HeldKeyRepeatsLikeTheTypematic) {
  keyboard.press(scan::kA, false);
  EXPECT_EQ(keyboard.readDataPort(), scan::kA);
  keyboard.press(scan::kA, false);
  EXPECT_EQ(keyboard.readDataPort(), scan::kA);
  const PitTime before = machine.now();
  keyboard.press(scan::kA, false);
  EXPECT_EQ(keyboard.readDataPort(), scan::kA);
  EXPECT_EQ(machine.now(), before) << "a repeat is a new byte, not a fruitless poll";
  EXPECT_EQ(takeAll().size(), 3u);
}

TEST_F(KeyboardTest, DataPortShowsEachByteOnceThenRepeatsTheLast) {
  struct Step {
    const char* what;
    std::function<void(Keyboard&)> action;
    std::vector<std::uint8_t> reads;
    bool fresh;  // the reads are new bytes, which take no time
  };
  // The steps run in order on one keyboard, and a step that brings nothing new expects the last
  // byte of the step before, so they cannot be reordered freely. A release byte is the press byte
  // plus 0x80, as 0x1E and 0x9E show; an extended key puts 0xE0 before either.
  const std::vector<Step> steps = {
      {"at start", [](Keyboard&) {}, {0x9C}, false},
      {"press A", [](Keyboard& k) { k.press(scan::kA, false); }, {0x1E}, true},
      {"release A", [](Keyboard& k) { k.release(scan::kA, false); }, {0x9E}, true},
      {"press grey Up", [](Keyboard& k) { k.press(scan::kUp, true); }, {0xE0, 0x48}, true},
      {"release grey Up", [](Keyboard& k) { k.release(scan::kUp, true); }, {0xE0, 0xC8}, true},
      {"press right Ctrl", [](Keyboard& k) { k.press(scan::kCtrl, true); }, {0xE0, 0x1D}, true},
      {"release right Ctrl", [](Keyboard& k) { k.release(scan::kCtrl, true); }, {0xE0, 0x9D}, true},
      {"release of a key not down", [](Keyboard& k) { k.release(scan::kB, false); }, {0x9D}, false},
      {"unread older events give way to the newest",
       [](Keyboard& k) {
         k.press(scan::kB, false);
         k.release(scan::kB, false);
         k.press(scan::kEnter, false);
       },
       {0x1C},
       true},
      {"character without a key",
       [](Keyboard& k) { k.pressWithCharacter(0, false, 0x84); },
       {0x1C},
       false},
  };
  for (const Step& step : steps) {
    step.action(keyboard);
    for (const std::uint8_t expected : step.reads) {
      const PitTime before = machine.now();
      EXPECT_EQ(keyboard.readDataPort(), expected) << step.what;
      EXPECT_EQ(machine.now(), before + (step.fresh ? 0 : kPollStep)) << step.what;
    }
    const PitTime before = machine.now();
    // Once the bytes are used up, the port repeats the last one, not the whole code: after grey Up
    // that is 0x48 without its prefix.
    EXPECT_EQ(keyboard.readDataPort(), step.reads.back()) << step.what << ", read again";
    EXPECT_EQ(machine.now(), before + kPollStep) << step.what << ": nothing new lets time pass";
  }
}

// isHeld takes a scan code without the extended flag, so it is true while either Ctrl is down, and
// c still gives 3 with the right one alone. The Shifts have separate codes, yet either of them is
// enough to shift.
TEST_F(KeyboardTest, HeldStateFollowsPressAndReleaseOfEitherTwin) {
  EXPECT_FALSE(keyboard.anyKeyHeld());
  keyboard.press(scan::kCtrl, false);
  keyboard.press(scan::kCtrl, true);
  keyboard.release(scan::kCtrl, false);
  EXPECT_TRUE(keyboard.isHeld(scan::kCtrl)) << "the right Ctrl is still down";
  tap(scan::kC);
  EXPECT_EQ(keyboard.takeKey(), (KeyEntry{scan::kC, 3}));
  keyboard.release(scan::kCtrl, true);
  EXPECT_FALSE(keyboard.isHeld(scan::kCtrl));

  keyboard.press(scan::kLeftShift, false);
  keyboard.press(scan::kRightShift, false);
  keyboard.release(scan::kLeftShift, false);
  tap(scan::kA);
  EXPECT_EQ(keyboard.takeKey(), (KeyEntry{scan::kA, 'A'})) << "the right Shift still shifts";
  EXPECT_TRUE(keyboard.anyKeyHeld());
  keyboard.release(scan::kRightShift, false);
  EXPECT_FALSE(keyboard.anyKeyHeld());
  EXPECT_FALSE(keyboard.isHeld(0xFF));
}

TEST_F(KeyboardTest, HostCharactersArriveWithTheirKey) {
  // The entry gets the host's character instead of the one the key would type, while the held
  // state and the port follow the scan code.
  keyboard.pressWithCharacter(0x1A, false, 0x81);  // ü on a German keyboard
  EXPECT_TRUE(keyboard.isHeld(0x1A));
  EXPECT_EQ(keyboard.readDataPort(), 0x1A);
  keyboard.release(0x1A, false);
  // With scan code 0, or 0xC0, which has the release bit set, only the character reaches the
  // buffer, under scan code 0. No key counts as held, so no release has to follow.
  keyboard.pressWithCharacter(0, false, 0xE1);     // ß typed by a script: no key at all
  keyboard.pressWithCharacter(0xC0, false, 0x8E);  // no make code: taken as no key
  EXPECT_FALSE(keyboard.anyKeyHeld());
  EXPECT_EQ(takeAll(), (std::vector<KeyEntry>{{0x1A, 0x81}, {0, 0xE1}, {0, 0x8E}}));

  for (int i = 0; i < 20; ++i) keyboard.pressWithCharacter(0, false, 0x94);
  EXPECT_EQ(takeAll().size(), Keyboard::kBufferSize);
}

TEST_F(KeyboardTest, PollsLetTimePassOnlyWhenTheBufferIsEmpty) {
  PitTime before = machine.now();
  EXPECT_EQ(keyboard.peekKey(), std::nullopt);
  EXPECT_EQ(keyboard.takeKey(), std::nullopt);
  EXPECT_EQ(machine.now(), before + 2 * kPollStep);

  tap(scan::kEnter);
  // The clock is read anew after the tap; with a key waiting, neither peeking nor taking moves it.
  before = machine.now();
  EXPECT_EQ(keyboard.peekKey(), (KeyEntry{scan::kEnter, 13}));
  EXPECT_EQ(keyboard.peekKey(), (KeyEntry{scan::kEnter, 13})) << "peeking leaves the key";
  EXPECT_EQ(keyboard.takeKey(), (KeyEntry{scan::kEnter, 13}));
  EXPECT_EQ(machine.now(), before);

  tap(scan::kEsc);
  tap(scan::kEsc);
  keyboard.flushBuffer();
  EXPECT_EQ(keyboard.takeKey(), std::nullopt);
}

TEST_F(KeyboardTest, ReadKeyWaitsForAKeyPressedLater) {
  TimedHost host;
  const PitTime pressAt = pitFromMilliseconds(250);
  // The press has to be scheduled before readKey is called, since the test itself is stuck in that
  // call until a key arrives. Virtual time advances during the wait, and the host's action runs
  // when it reaches 250 ms.
  host.at(pressAt, [this] { keyboard.press(scan::kUp, true); });
  machine.setHost(&host);
  EXPECT_EQ(keyboard.readKey(), (KeyEntry{scan::kUp, 0}));
  EXPECT_GE(machine.now(), pressAt);
  EXPECT_LE(machine.now(), pressAt + kPollStep);
  // The host is a local object and the machine outlives it, so the pointer has to be taken back
  // before the test ends.
  machine.setHost(nullptr);
}

// The program's release wait: take a key, read the port, until a release code that is no prefix.
TEST_F(KeyboardTest, ReleaseWaitEndsWithTheReleaseOfAHeldExtendedKey) {
  TimedHost host;
  const PitTime releaseAt = pitFromMilliseconds(400);
  // Both presses come before the first read, so the port shows only the second, while the buffer
  // holds two keys. The loop then sees E0 4B, the repeat at 100 ms as E0 4B again, and the release
  // at 400 ms as E0 CB.
  keyboard.press(scan::kLeft, true);
  keyboard.press(scan::kLeft, true);
  host.at(pitFromMilliseconds(100), [this] { keyboard.press(scan::kLeft, true); });
  host.at(releaseAt, [this] { keyboard.release(scan::kLeft, true); });
  machine.setHost(&host);
  std::vector<std::uint8_t> seen;
  std::uint8_t value = 0;
  // The prefix 0xE0 is above 128 and would pass for a release code, so the condition excludes it
  // by name. 0x4B keeps the loop going, and 0xCB, 203, ends it.
  do {
    // Taking a key on every turn clears the three presses from the buffer. Once it is empty, the
    // poll also moves time on, so the scheduled actions come due.
    keyboard.takeKey();
    value = keyboard.readDataPort();
    // The port repeats its byte until something new happens, so equal neighbours are stored once.
    if (seen.empty() || seen.back() != value) seen.push_back(value);
  } while (value <= 128 || value == scan::kExtendedPrefix);
  machine.setHost(nullptr);
  EXPECT_GE(machine.now(), releaseAt);
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0xE0, 0x4B, 0xE0, 0x4B, 0xE0, 0xCB}));
  EXPECT_EQ(keyboard.takeKey(), std::nullopt) << "the keys taken on the way";
}

TEST(ScanCodesTest, KeysByName) {
  struct Case {
    const char* name;
    std::optional<KeyName> key;
  };
  // Case is ignored, but the whole name has to match: Enterx gives nothing. Cursor names mean the
  // extended keys. A character that needs Shift, such as !, is no key name. F12 is 0x58 here, its
  // scan code, although its entry in the buffer carries 0x86.
  for (const Case& c : {Case{"A", KeyName{0x1E, false}},
                        Case{"z", KeyName{0x2C, false}},
                        Case{"0", KeyName{0x0B, false}},
                        Case{"1", KeyName{0x02, false}},
                        Case{"Enter", KeyName{0x1C, false}},
                        Case{"esc", KeyName{0x01, false}},
                        Case{"SPACE", KeyName{0x39, false}},
                        Case{"Backspace", KeyName{0x0E, false}},
                        Case{"Tab", KeyName{0x0F, false}},
                        Case{"Up", KeyName{0x48, true}},
                        Case{"down", KeyName{0x50, true}},
                        Case{"Left", KeyName{0x4B, true}},
                        Case{"Right", KeyName{0x4D, true}},
                        Case{"PgUp", KeyName{0x49, true}},
                        Case{"pgdn", KeyName{0x51, true}},
                        Case{"Home", KeyName{0x47, true}},
                        Case{"End", KeyName{0x4F, true}},
                        Case{"Ins", KeyName{0x52, true}},
                        Case{"Del", KeyName{0x53, true}},
                        Case{"F1", KeyName{0x3B, false}},
                        Case{"f10", KeyName{0x44, false}},
                        Case{"F11", KeyName{0x57, false}},
                        Case{"F12", KeyName{0x58, false}},
                        Case{"", std::nullopt},
                        Case{" ", std::nullopt},
                        Case{"!", std::nullopt},
                        Case{"F13", std::nullopt},
                        Case{"Enterx", std::nullopt},
                        Case{"Ä", std::nullopt}}) {
    EXPECT_EQ(keyByName(c.name), c.key) << c.name;
  }
}

}  // namespace
}  // namespace wtp1::platform

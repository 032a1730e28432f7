#include "engine/end_picture.hpp"

#include <array>
#include <string_view>

#include "engine/clock.hpp"
#include "engine/compositor.hpp"
#include "engine/poll_key.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::engine {

namespace {

constexpr int kTextX = 24;
constexpr std::array<int, 4> kTextRows = {60, 80, 100, 120};

// Engine texts, code page 437, each ended by the byte 1.
constexpr std::string_view kTimeOverTexts =
    "Das hier w\x84re die L\x94sung gewesen!\x01"
    " \x01"
    "*  Nur keine Panik, denn ...\x01"
    "*  in der Ruhe liegt die Kraft.\x01";

constexpr auto kTimeOverBytes = [] {
  std::array<std::uint8_t, kTimeOverTexts.size()> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(kTimeOverTexts[i]);
  }
  return bytes;
}();

void drawTimeOverTexts(EngineContext& engine) {
  std::size_t next = 0;
  for (const int y : kTextRows) {
    const auto offset =
        static_cast<std::uint16_t>(engine.draw.drawPageOffset + text::byteOffset(kTextX, y));
    next = engine.text.DrawEngineString(kTimeOverBytes, next, offset);
  }
}

// The port's last byte is the make code while Enter or Esc is still down.
bool enterOrEscHeld(platform::Keyboard& keyboard) {
  const std::uint8_t last = keyboard.readDataPort();
  return (last == platform::scan::kEnter || last == platform::scan::kEsc) && keyboard.isHeld(last);
}

void waitForRelease(EngineContext& engine) {
  while (true) {
    const bool leftHeld = engine.pc.mouse.read().buttons == 1;
    const bool keyHeld = enterOrEscHeld(engine.pc.keyboard);
    if (!leftHeld && !keyHeld) return;
  }
}

}  // namespace

EndChoice DrawEndPicture(EngineContext& engine, std::int16_t& pageFlag, std::int16_t endCode) {
  const std::uint16_t page = SelectDrawPage(engine.draw, pageFlag);
  CopyPuzzleBand(engine.pc.vga, page);
  DrawClock(engine);
  if ((endCode & 0xFF) == cmd::TimeOver) drawTimeOverTexts(engine);

  const KeyCode key = PollKey(engine.pc.keyboard);
  const bool leftAlone = engine.pc.mouse.read().buttons == 1;
  EndChoice choice = EndChoice::Stay;
  if (leftAlone || key == kKeyEnter) {
    choice = EndChoice::Continue;
  } else if (key == kKeyEsc) {
    choice = EndChoice::Quit;
  }
  waitForRelease(engine);
  engine.pc.vga.outWord(platform::Vga::kSequencerIndexPort, 0x0F02);
  return choice;
}

}  // namespace wtp1::engine

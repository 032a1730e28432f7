/*
 * Draws one round of the end picture and reports how the player wants to leave it. The picture
 * band goes into the selected page first, then the clock and, after a time-over, the four text
 * lines over it. Key and mouse are then read once, and the call returns only after the button and
 * key are up, with Stay when neither chose anything.
 */
#include "engine/end_picture.hpp"

#include <array>
#include <string>
#include <vector>

#include "engine/clock.hpp"
#include "engine/compositor.hpp"
#include "engine/poll_key.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::engine {

namespace {

// The four rows pair one to one with the strings timeOverTexts builds, so the two must change
// together.
constexpr int kTextX = 24;
constexpr std::array<int, 4> kTextRows = {60, 80, 100, 120};

// Engine texts, code page 437, each ended by the byte 1.
std::vector<std::uint8_t> timeOverTexts(const text::Catalog& catalog) {
  std::vector<std::uint8_t> bytes;
  for (const std::string& line : {catalog.text("Das hier wäre die Lösung gewesen!"),
                                  std::string(" "), catalog.text("*  Nur keine Panik, denn ..."),
                                  catalog.text("*  in der Ruhe liegt die Kraft.")}) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back(text::kEngineTextEnd);
  }
  return bytes;
}

void drawTimeOverTexts(EngineContext& engine) {
  const std::vector<std::uint8_t> texts = timeOverTexts(engine.catalog);
  std::size_t next = 0;
  for (const int y : kTextRows) {
    const auto offset =
        static_cast<std::uint16_t>(engine.draw.drawPageOffset + text::byteOffset(kTextX, y));
    // The return value is taken as the start of the next string, which is how one byte vector
    // serves all four rows.
    next = engine.text.DrawEngineString(texts, next, offset);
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
  // Must come first: it sets drawPageOffset, from which the text offsets below are computed.
  const std::uint16_t page = SelectDrawPage(engine.draw, pageFlag);
  CopyPuzzleBand(engine.pc.vga, page);
  DrawClock(engine);
  if ((endCode & 0xFF) == cmd::TimeOver) drawTimeOverTexts(engine);

  const KeyCode key = PollKey(engine.pc.keyboard);
  const bool leftAlone = engine.pc.mouse.read().buttons == 1;
  EndChoice choice = EndChoice::Stay;
  // The left button or Enter wins over Esc: with the button down and Esc read, the choice is
  // Continue.
  if (leftAlone || key == kKeyEnter) {
    choice = EndChoice::Continue;
  } else if (key == kKeyEsc) {
    choice = EndChoice::Quit;
  }
  waitForRelease(engine);
  // Index 2 with value 0x0F opens all four planes in the sequencer's map mask, so later writes are
  // not confined to the planes an overlay used.
  engine.pc.vga.outWord(platform::Vga::kSequencerIndexPort, 0x0F02);
  return choice;
}

}  // namespace wtp1::engine

/*
 * Keeps the puzzle's playing time and draws it, or the word for a pause, in one small box on the
 * page being built. Each call of AdvanceClock compares the timer with the tick group stored in
 * PlayState and adds at most one second, so it has to run every frame. DrawClock and DrawPauseBox
 * share the same box and text position, hence either one covers the other.
 */
#include "engine/clock.hpp"

#include <array>

namespace wtp1::engine {

namespace {

constexpr std::uint8_t kStatusBoxGroups = 12;

void drawStatusBox(EngineContext& engine) {
  const auto page = engine.draw.drawPageOffset;
  engine.text.DrawOutlineBox(
      static_cast<std::uint16_t>(page + text::byteOffset(kStatusBoxX, kStatusBoxY)),
      kStatusBoxGroups);
}

template <std::size_t N>
void drawStatusText(EngineContext& engine, const std::array<std::uint8_t, N>& glyphs) {
  auto offset = static_cast<std::uint16_t>(engine.draw.drawPageOffset +
                                           text::byteOffset(kStatusTextX, kStatusTextY));
  for (const std::uint8_t g : glyphs) {
    engine.text.DrawGlyph(g, offset);
    // Two bytes are two 4-pixel groups, so the glyphs stand 8 pixels apart.
    offset = static_cast<std::uint16_t>(offset + 2);
  }
}

std::uint8_t digit(int value) {
  return static_cast<std::uint8_t>('0' + value);
}

}  // namespace

void AdvanceClock(EngineContext& engine) {
  PlayState& play = engine.play;
  if (play.endFlag == 1) return;
  // Ticks 0x2F and 0x30 fall in groups 2 and 3, so that single step counts a second; 0x30 to 0x3F
  // then count nothing more.
  const auto group = static_cast<std::uint8_t>((engine.pc.timer().ticks() & 0xFF) >> 4);
  if (group == play.lastTickGroup) return;
  play.lastTickGroup = group;
  if (++play.clockSeconds == 60) {
    play.clockSeconds = 0;
    if (++play.clockMinutes == kTimeLimitMinutes) play.endFlag = 1;
  }
}

void DrawClock(EngineContext& engine) {
  const PlayState& play = engine.play;
  if (play.playMode == play::kNumberHelp) return;
  drawStatusBox(engine);
  drawStatusText(engine, std::array<std::uint8_t, 5>{
                             digit(play.clockMinutes / 10), digit(play.clockMinutes % 10), ':',
                             digit(play.clockSeconds / 10), digit(play.clockSeconds % 10)});
}

void DrawPauseBox(EngineContext& engine) {
  drawStatusBox(engine);
  drawStatusText(engine, std::array<std::uint8_t, 5>{'P', 'A', 'U', 'S', 'E'});
}

}  // namespace wtp1::engine

#pragma once
// The puzzle clock: minutes and seconds of play, counted on the BIOS tick, shown in a status box.
#include "engine/engine_context.hpp"

namespace wtp1::engine {

inline constexpr int kStatusBoxX = 260;
inline constexpr int kStatusBoxY = 165;
inline constexpr int kStatusTextX = 264;
inline constexpr int kStatusTextY = 167;
inline constexpr std::uint8_t kTimeLimitMinutes = 99;

// One clock second per change of bits 4..7 of the tick count's low byte (16 ticks).
void AdvanceClock(EngineContext& engine);
// The status box with mm:ss, into the page at drawPageOffset; nothing in number-help mode.
void DrawClock(EngineContext& engine);
// The status box with PAUSE.
void DrawPauseBox(EngineContext& engine);

}  // namespace wtp1::engine

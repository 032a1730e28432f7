#pragma once
// What the puzzle engine's operations work with: the stand-in PC, the text renderer and the
// engine's state records.
#include "engine/menu_state.hpp"
#include "engine/play_state.hpp"
#include "media/fli_player.hpp"
#include "platform/pc.hpp"
#include "text/catalog.hpp"
#include "text/draw_context.hpp"
#include "text/text_renderer.hpp"

namespace wtp1::engine {

struct EngineContext {
  platform::Pc& pc;
  text::TextRenderer& text;
  text::DrawContext& draw;
  PlayState& play;
  MenuState& menu;
  const media::NameRecord& nameRecord;  // the animation's name and number, kept by the player
  const text::Catalog& catalog;
};

}  // namespace wtp1::engine

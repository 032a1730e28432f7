#pragma once
// The puzzle engine wired to a stand-in PC over virtual time, in planar mode, with a folder of
// its own as drive C:. Fixtures derive from it to reach the parts by name.
#include "display/display.hpp"
#include "engine/engine_context.hpp"
#include "engine/menu_state.hpp"
#include "engine/play_state.hpp"
#include "media/fli_player.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/pc.hpp"
#include "support/pc_config.hpp"
#include "support/temp_folder.hpp"
#include "text/catalog.hpp"
#include "text/draw_context.hpp"
#include "text/text_renderer.hpp"

namespace wtp1::test {

struct EngineRig {
  EngineRig() { display.SetPlanarMode(); }

  TempFolder folder{"wtp1-engine"};
  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  platform::Pc pc{clock, quietPcConfig(folder.root(), folder.root() / "save"), audio};
  display::Display display{pc.vga, pc.timer()};
  text::DrawContext draw;
  engine::PlayState play;
  engine::MenuState menu;
  text::TextRenderer text{pc.vga, draw};
  media::NameRecord name{};
  text::Catalog catalog{pc.language};
  engine::EngineContext engine{pc, text, draw, play, menu, name, catalog};
};

}  // namespace wtp1::test

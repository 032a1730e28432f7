#pragma once
#include <cstdint>
#include <string>

#include "engine/engine_context.hpp"

namespace wtp1::engine {

inline constexpr int kHelpPages = 7;

// The game flow around the help pages, which lie below it: the menu line, the background
// picture, the sounds and the way out.
class HelpFlow {
 public:
  // The menu line with its help item highlighted while the pages are up.
  virtual void HighlightHelpItem() = 0;
  // The menu item as it was before; the line is not drawn again.
  virtual void RestoreMenuItem() = 0;
  virtual void LoadPicture(std::int16_t paletteFlag, const std::string& name) = 0;
  virtual void WaitKeysReleased() = 0;
  virtual void PlaySoundEffect(std::int16_t number) = 0;  // number: one of sound::effect
  [[noreturn]] virtual void QuitProgram() = 0;

 protected:
  ~HelpFlow() = default;
};

// Draws help page 1..7 (the low byte counts) into page 0 over the background already there.
void ShowHelpPage(EngineContext& engine, std::int16_t page);
// The help pages' own key loop: paging keys, page numbers, 0 back to the list, Esc quits.
void BrowseHelp(EngineContext& engine, HelpFlow& flow);

}  // namespace wtp1::engine

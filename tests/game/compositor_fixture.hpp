#pragma once
// The puzzle engine on a stand-in PC over virtual time, with helpers to read pages, paint the
// work page and act on the input at a chosen moment.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>

#include "display/display.hpp"
#include "engine/compositor.hpp"
#include "platform/fonts.hpp"
#include "support/engine_rig.hpp"
#include "support/vga_pixel.hpp"

namespace wtp1::engine::testing {

// Runs an action once virtual time has reached a moment: a button or key let go while the code
// under test waits for it.
class ActionAt final : public platform::HostHooks {
 public:
  void schedule(platform::PitTime at, std::function<void()> action) {
    at_ = at;
    action_ = std::move(action);
  }
  void service(platform::PitTime now) override {
    if (action_ && now >= at_) {
      auto action = std::move(action_);
      action_ = nullptr;
      action();
    }
  }
  platform::PitTime nextDeadline(platform::PitTime /*now*/) const override {
    return action_ ? at_ : platform::kPitNever;
  }
  bool pending() const { return static_cast<bool>(action_); }

 private:
  platform::PitTime at_ = 0;
  std::function<void()> action_;
};

class EngineTest : public ::testing::Test, protected test::EngineRig {
 protected:
  static constexpr std::uint8_t kInk = 201;  // fgColour; no painted picture uses it

  EngineTest() {
    draw.fgColour = draw.bgColour = kInk;
    pc.machine.setHost(&hooks);
  }
  ~EngineTest() override { pc.machine.setHost(nullptr); }

  std::uint8_t pixel(std::uint16_t page, int x, int y) const {
    return test::planarPixel(pc.vga, x, y, page);
  }
  bool inked(std::uint16_t page, int x, int y) const { return pixel(page, x, y) == kInk; }

  // Every pixel of pages 0, 1 and 2 from the function of (x, y, page index).
  void paint(const std::function<std::uint8_t(int, int, int)>& colour) {
    for (int page = 0; page < 3; ++page) {
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          pc.vga.out(platform::Vga::kSequencerIndexPort, platform::Vga::kMapMask);
          pc.vga.out(platform::Vga::kSequencerDataPort, static_cast<std::uint8_t>(1 << (x & 3)));
          pc.vga.writeMemory(static_cast<std::uint16_t>(page * 16000 + y * 80 + x / 4),
                             colour(x, y, page));
        }
      }
    }
    pc.vga.outWord(platform::Vga::kSequencerIndexPort, 0x0F02);
  }
  // A picture in which every tile's home rectangle differs from every other one.
  static std::uint8_t workPattern(int x, int y) {
    const int v = (x * 7) ^ (y * 13) ^ ((x * y) >> 3);
    return static_cast<std::uint8_t>(v % 200);  // below kInk
  }
  void paintWorkPage() {
    paint([](int x, int y, int page) { return page == 2 ? workPattern(x, y) : std::uint8_t{0}; });
  }

  void newGame() { resetForNewGame(play); }
  static TilePermutation identity() {
    TilePermutation perm{};
    std::iota(perm.begin(), perm.end(), std::int16_t{0});
    return perm;
  }
  // One frame as the play loop calls it; the page it drew into.
  std::uint16_t compose(std::int16_t gridIndex, TilePermutation& perm) {
    const std::int16_t before = pageFlag;
    command = FlowWord(ComposePuzzleFrame(engine, pageFlag, gridIndex, perm));
    return before == 1 ? display::kPage0 : display::kPage1;
  }
  // A click of the left button alone, let go after the given time; the frame waits for it.
  void holdLeftButtonFor(platform::PitTime duration) {
    pc.mouse.setButton(0, true);
    hooks.schedule(pc.machine.now() + duration, [this] { pc.mouse.setButton(0, false); });
  }
  void tapKey(std::uint8_t scanCode, bool extended = false) {
    pc.keyboard.press(scanCode, extended);
    pc.keyboard.release(scanCode, extended);
  }
  // The set pixels of a glyph of the given height, compared at (x, y) of the page.
  ::testing::AssertionResult glyphAt(std::uint16_t page, std::uint8_t ch, int rows, int x,
                                     int y) const {
    const auto bitmap = platform::glyphRows(ch, rows);
    for (int r = 0; r < rows; ++r) {
      for (int b = 0; b < 8; ++b) {
        const bool set = (bitmap[static_cast<std::size_t>(r)] & (0x80 >> b)) != 0;
        if (set && !inked(page, x + b, y + r)) {
          return ::testing::AssertionFailure()
                 << "'" << static_cast<int>(ch) << "' row " << r << " bit " << b << " at " << x
                 << "," << y << " not drawn";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // A line of glyphs, 8 pixels apart, and no other ink in their 8 x 16 cells.
  ::testing::AssertionResult textExactly(std::uint16_t page, std::string_view line, int rows, int x,
                                         int y) const {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto bitmap = platform::glyphRows(static_cast<std::uint8_t>(line[i]), rows);
      const int cellX = x + 8 * static_cast<int>(i);
      for (int r = 0; r < 16; ++r) {
        for (int b = 0; b < 8; ++b) {
          const bool set = r < rows && (bitmap[static_cast<std::size_t>(r)] & (0x80 >> b)) != 0;
          if (inked(page, cellX + b, y + r) != set) {
            return ::testing::AssertionFailure()
                   << "character " << i << " of \"" << line << "\" row " << r << " bit " << b;
          }
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  ActionAt hooks;

  std::int16_t command = 0;
  std::int16_t pageFlag = 0;
};

}  // namespace wtp1::engine::testing

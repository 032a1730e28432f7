#pragma once
// The mouse driver's INT 33h services on the 320x200 screen, and the front end's side that moves
// the mouse and presses its buttons. Positions are screen pixels; motion is counted in mickeys,
// one per pixel across and two per pixel down (the driver's default ratios 8/8 and 16/8).
#include <cstdint>
#include <optional>

#include "platform/time.hpp"

namespace wtp1::platform {

struct MouseStatus {
  int x = 0;
  int y = 0;
  std::uint16_t buttons = 0;  // bit 0 left, bit 1 right

  friend constexpr bool operator==(const MouseStatus&, const MouseStatus&) = default;
};

struct MotionCounters {
  int dx = 0;  // mickeys, positive to the right
  int dy = 0;  // mickeys, positive downward

  friend constexpr bool operator==(const MotionCounters&, const MotionCounters&) = default;
};

class MouseDriver {
 public:
  static constexpr std::uint16_t kInstalled = 0xFFFF;
  static constexpr int kScreenWidth = 320;
  static constexpr int kScreenHeight = 200;
  static constexpr int kMickeysPerPixelX = 1;
  static constexpr int kMickeysPerPixelY = 2;

  // Without a driver every service does nothing and reports zeros.
  MouseDriver(Scheduler& scheduler, bool installed);

  // AX=0: kInstalled and a reset to the centre, the full screen, buttons up, counters 0; or 0.
  std::uint16_t reset();
  // AX=7 and AX=8. The limits are swapped when given the wrong way round and kept on the screen;
  // the pointer is moved inside.
  void setHorizontalRange(int min, int max);
  void setVerticalRange(int min, int max);
  // AX=4, clamped to the ranges.
  void setPosition(int x, int y);
  // AX=3. A status equal to the one read before is a poll that found nothing new.
  MouseStatus read();
  // AX=0Bh: the mickeys since the last call, which clears them.
  MotionCounters readMotion();

  // Front-end side. Relative motion in mickeys; the counters see all of it even where the
  // pointer stops at the edge of its range.
  void move(int dxMickeys, int dyMickeys);
  // Absolute motion to a pixel, clamped; the counters see the mickeys of the motion made.
  void moveTo(int x, int y);
  void setButton(int button, bool down);  // 0 left, 1 right

 private:
  struct Axis {
    int min = 0;
    int max = 0;
    int position = 0;
    int mickeysPerPixel = 1;
    int remainder = 0;  // mickeys not yet worth a pixel, so slow motion is not lost
    int counter = 0;

    void setRange(int low, int high, int screenSize);
    void moveByMickeys(long long mickeys);
    void moveToPixel(long long pixel);
    void count(long long mickeys);
  };

  void resetState();

  Scheduler& scheduler_;
  bool installed_;
  Axis x_;
  Axis y_;
  std::uint16_t buttons_ = 0;
  std::optional<MouseStatus> lastRead_;
};

}  // namespace wtp1::platform

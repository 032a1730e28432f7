#pragma once
#include <chrono>
#include <cstdint>

#include "platform/time.hpp"

namespace wtp1::platform {

// A source of time: the real one sleeps, the virtual one only moves when told to.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual PitTime now() const = 0;
  virtual void sleepUntil(PitTime t) = 0;
  // Seconds since midnight at the clock's time zero.
  virtual std::int32_t startSecondsSinceMidnight() const = 0;
  virtual bool isVirtual() const = 0;
};

class RealClock final : public Clock {
 public:
  RealClock();
  PitTime now() const override;
  void sleepUntil(PitTime t) override;
  std::int32_t startSecondsSinceMidnight() const override { return startOfDay_; }
  bool isVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point origin_;
  std::int32_t startOfDay_;
};

// Virtual time starts at midnight, so headless runs are repeatable.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(std::int32_t startSecondsSinceMidnight = 0)
      : startOfDay_(startSecondsSinceMidnight) {}
  PitTime now() const override { return now_; }
  void sleepUntil(PitTime t) override {
    if (t > now_) now_ = t;
  }
  std::int32_t startSecondsSinceMidnight() const override { return startOfDay_; }
  bool isVirtual() const override { return true; }

 private:
  PitTime now_ = 0;
  std::int32_t startOfDay_;
};

}  // namespace wtp1::platform

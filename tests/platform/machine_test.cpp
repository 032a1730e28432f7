/*
 * Drives Machine, its timer and its host hooks on clocks that the tests control, so exact cycle
 * counts can be expected. A wait moves the clock in steps, and ticks, the user tick hook and the
 * host's turns follow from that movement. Most tests use VirtualClock, where waiting itself
 * advances time; a hand-moved clock stands in for real time to show that a busy poll does not
 * sleep. A host is attached with setHost before the wait whose turns are recorded.
 */
#include "platform/machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace wtp1::platform {
namespace {

class RecordingHost final : public HostHooks {
 public:
  void service(PitTime now) override { calls.push_back(now); }
  PitTime nextDeadline(PitTime) const override { return deadline; }
  std::vector<PitTime> calls;
  // Returned whatever the time is, even once it has passed. At kPitNever no deadline shortens a
  // step, so the gaps between turns come from the machine's own step limit.
  PitTime deadline = kPitNever;
};

TEST(TimerTest, TicksRunAtTheBiosRate) {
  struct Case {
    PitTime waited;
    std::uint32_t ticks;
  };
  // One cycle short of a tick still counts as none. Ten seconds give 182 ticks, not 10 * 18 = 180,
  // so the fraction left over from each second must be carried on.
  for (const Case c : {Case{0, 0}, Case{kPitPerTick - 1, 0}, Case{kPitPerTick, 1}, Case{kPitHz, 18},
                       Case{10 * kPitHz, 182}, Case{3600 * kPitHz, 65543}}) {
    VirtualClock clock;
    Machine machine(clock);
    machine.waitUntil(c.waited);
    EXPECT_EQ(machine.timer().ticks(), c.ticks) << "after " << c.waited << " cycles";
  }
}

TEST(TimerTest, TickCountAndTimeOfDayStartFromTheClocksTimeOfDay) {
  VirtualClock clock(86'399);  // one second before midnight
  Machine machine(clock);
  EXPECT_EQ(machine.timer().secondsSinceMidnight(), 86'399);
  EXPECT_EQ(machine.timer().ticks(), 86'399u * kPitHz / kPitPerTick);
  // Two seconds from 86,399 reach 86,401, which wraps at 86,400 to second 1 of the next day.
  machine.timer().waitMilliseconds(2000);
  EXPECT_EQ(machine.timer().secondsSinceMidnight(), 1);
  // One second past midnight is about 18 ticks; 40 leaves room for rounding yet rules out a count
  // that ran on from the day before.
  EXPECT_LT(machine.timer().ticks(), 40u);  // the BIOS count starts again at midnight
}

TEST(TimerTest, RandomSeedIsTheTimeOfDayUnlessFixed) {
  VirtualClock clock(4711);
  Machine free(clock);
  EXPECT_EQ(free.timer().randomSeed(), 4711u);
  // Both machines share one clock, so only the explicit seed can make the results differ.
  Machine fixed(clock, 99u);
  EXPECT_EQ(fixed.timer().randomSeed(), 99u);
}

TEST(TimerTest, UserTickHookRunsOncePerTickAndCanBeRestored) {
  VirtualClock clock;
  Machine machine(clock);
  int calls = 0;
  TickHandler saved = machine.timer().userTickVector();
  machine.timer().setUserTickVector([&calls] { ++calls; });
  machine.timer().waitTicks(5);
  EXPECT_EQ(calls, 5);
  // Putting the saved handler back must detach the counting one: five more ticks pass and calls
  // stays at 5.
  machine.timer().setUserTickVector(saved);
  machine.timer().waitTicks(5);
  EXPECT_EQ(calls, 5);
}

TEST(TimerTest, AHugeJumpOfTimeRunsTheHookABoundedNumberOfTimes) {
  VirtualClock clock;
  Machine machine(clock);
  int calls = 0;
  machine.timer().setUserTickVector([&calls] { ++calls; });
  // The next wait finds 100,000 ticks due at once. The hook must run for some of them, but no more
  // than 128 times, so a long pause cannot turn into a flood of calls.
  clock.sleepUntil(100'000 * kPitPerTick);  // time moved without the machine stepping
  machine.timer().waitTicks(1);
  EXPECT_GT(calls, 0);
  EXPECT_LE(calls, 128);
}

TEST(MachineTest, LongWaitsGiveTheHostATurnAtLeastEveryFewMilliseconds) {
  VirtualClock clock;
  Machine machine(clock);
  RecordingHost host;
  machine.setHost(&host);
  machine.waitUntil(kPitHz);  // one second
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.back(), kPitHz);
  // Starting from zero also checks the gap before the first turn.
  PitTime previous = 0;
  for (const PitTime t : host.calls) {
    EXPECT_LE(t - previous, pitFromMilliseconds(5));
    previous = t;
  }
}

// A front end that names its deadlines may allow longer steps: the wait stops only there.
TEST(MachineTest, AHostThatAllowsLongerStepsGetsItsTurnsAtItsDeadlinesOnly) {
  class TickHost final : public HostHooks {
   public:
    void service(PitTime now) override { calls.push_back(now); }
    PitTime nextDeadline(PitTime now) const override {
      // Gives the first tick boundary strictly after now: at exactly kPitPerTick the answer is 2 *
      // kPitPerTick, so a deadline just served is not named again.
      return (now / kPitPerTick + 1) * kPitPerTick;
    }
    // A second is longer than a tick, so the deadlines decide where the wait stops, not this
    // limit.
    PitTime longestStep() const override { return kPitHz; }
    std::vector<PitTime> calls;
  };
  VirtualClock clock;
  Machine machine(clock);
  TickHost host;
  machine.setHost(&host);
  // The 100 extra cycles end the wait between two ticks, which shows that its end brings a turn
  // too.
  machine.waitUntil(3 * kPitPerTick + 100);
  EXPECT_EQ(host.calls, (std::vector<PitTime>{kPitPerTick, 2 * kPitPerTick, 3 * kPitPerTick,
                                              3 * kPitPerTick + 100}));
}

TEST(MachineTest, WaitStopsAtTheHostsDeadline) {
  VirtualClock clock;
  Machine machine(clock);
  RecordingHost host;
  host.deadline = 1234;
  machine.setHost(&host);
  machine.waitUntil(5000);
  // The turn must come at 1234 itself, not at the first step beyond it.
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), 1234), host.calls.end());
}

TEST(MachineTest, AWaitForThePastStillGivesTheHostOneTurn) {
  VirtualClock clock;
  Machine machine(clock);
  RecordingHost host;
  machine.setHost(&host);
  machine.waitUntil(1000);
  // Drops the turns of the first wait, so that the count below belongs to the wait for the past
  // alone.
  host.calls.clear();
  machine.waitUntil(10);
  EXPECT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(clock.now(), 1000);
}

TEST(MachineTest, IdlePollLetsTimePass) {
  VirtualClock clock;
  Machine machine(clock);
  for (int i = 0; i < 1000; ++i) machine.idlePoll();
  EXPECT_EQ(clock.now(), 1000 * kPollStep);
}

// A clock of the real kind that the test moves by hand, as work would, and that counts the
// sleeps asked of it.
class HandMovedClock final : public Clock {
 public:
  PitTime now() const override { return now_; }
  void sleepUntil(PitTime t) override {
    // Counts only requests that would really block. Time stays put here, so now() moves through
    // work() alone.
    if (t > now_) ++sleeps;
  }
  std::int32_t startSecondsSinceMidnight() const override { return 0; }
  bool isVirtual() const override { return false; }
  void work(PitTime t) { now_ += t; }
  int sleeps = 0;

 private:
  PitTime now_ = 0;
};

TEST(MachineTest, ABusyPollNeverSleepsOnTheRealClockButStillGivesTheHostItsTurns) {
  HandMovedClock clock;
  Machine machine(clock);
  RecordingHost host;
  machine.setHost(&host);
  for (int i = 0; i < 1000; ++i) {
    clock.work(pitFromMicroseconds(100));
    machine.busyPoll();
  }
  EXPECT_EQ(clock.sleeps, 0);
  EXPECT_EQ(clock.now(), 1000 * pitFromMicroseconds(100)) << "only the work took time";
  // 100 ms of work: a turn every 5 ms, as a wait would give, not one per poll.
  EXPECT_GE(host.calls.size(), 19u);
  // 100 ms / 5 ms = 20 turns, with one either way for rounding and for where the first one falls.
  EXPECT_LE(host.calls.size(), 21u);
}

TEST(MachineTest, ABusyPollOnTheVirtualClockTakesThePollStep) {
  VirtualClock clock;
  Machine machine(clock);
  for (int i = 0; i < 10; ++i) machine.busyPoll();
  EXPECT_EQ(clock.now(), 10 * kPollStep) << "so a walk over the disk takes virtual time";
}

}  // namespace
}  // namespace wtp1::platform

/*
 * Runs the monitor loop on injected clocks and a sleep callback that ends it, so a test needs no
 * real waiting. One test counts the calls that three passes and the shutdown make, and the other
 * compares the wants read before and after the state's lock is poisoned.
 */
#include "alarm/power_monitor.h"

#include <gtest/gtest.h>

#include "alarm_events.h"
#include "shared_state/shared_state.h"
#include "test_support/poison_state.h"

namespace velmot::alarm {
namespace {

using namespace testing_events;

class CountingCalls : public PowerCalls {
 public:
  bool keep_awake() override { return ++keep, true; }
  bool release_awake() override { return ++release, true; }
  bool timer_exists() const override { return true; }
  void cancel_timer() override { ++cancel; }
  bool set_timer(std::uint64_t) override { return ++set, true; }
  bool show_balloon(std::string_view) override { return true; }
  int keep = 0, release = 0, cancel = 0, set = 0;
};

TEST(PowerMonitor, PassesEveryTwoSecondsUntilTheStopThenReleasesEverything) {
  shared_state::SharedStateHandle state = shared_state::make_shared_state(storage::StateStore{});
  add(state->lock()->store.data, event("a", kTen, kTen + kHour));
  CountingCalls calls;
  int sleeps = 0;
  // The wall clock stands still an hour before the start, so each pass wants the same wake moment,
  // and keeping awake is not wanted yet.
  power_monitor(*state, calls,
                {[] { return kTen - kHour; }, [] { return std::uint64_t{0}; },
                 [&](std::chrono::milliseconds interval) {
                   EXPECT_EQ(interval, std::chrono::milliseconds(2000));
                   if (++sleeps == 3) shared_state::stop_requested.store(true);
                 }});
  // The stop flag is shared by the whole process: left true, it would end a later loop early.
  shared_state::stop_requested.store(false);
  EXPECT_EQ(sleeps, 3);
  EXPECT_EQ(calls.set, 1);      // armed once for the same moment
  EXPECT_EQ(calls.cancel, 2);   // before arming, and at the end
  EXPECT_EQ(calls.release, 1);  // at the end
  EXPECT_EQ(calls.keep, 0);
}

TEST(PowerMonitor, APoisonedLockWantsNothing) {
  shared_state::SharedStateHandle state = shared_state::make_shared_state(storage::StateStore{});
  add(state->lock()->store.data, event("a", kTen, kTen + kHour));
  // Shows that the event does ask for power at this moment, so the empty answer below comes from
  // the poisoning.
  EXPECT_TRUE(read_power_wants(*state, kTen).awake);
  test_support::poison(*state);
  EXPECT_EQ(read_power_wants(*state, kTen), PowerWants{});
}

}  // namespace
}  // namespace velmot::alarm

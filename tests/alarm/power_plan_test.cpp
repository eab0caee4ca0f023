#include "alarm/power_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarm_events.h"

namespace velmot::alarm {
namespace {

using namespace testing_events;

// Records every call; answers as told.
class RecordedCalls : public PowerCalls {
 public:
  bool keep_awake() override { return log("keep_awake", awake_ok); }
  bool release_awake() override { return log("release", true); }
  bool timer_exists() const override { return timer; }
  void cancel_timer() override { log("cancel", true); }
  bool set_timer(std::uint64_t delay_ms) override { return log("set " + std::to_string(delay_ms), timer_ok); }
  bool show_balloon(std::string_view text) override { return log("balloon " + std::string(text), balloon_ok); }

  // The calls since the last look.
  std::vector<std::string> take() { return std::exchange(calls_, {}); }

  bool timer = true;
  bool awake_ok = true;
  bool timer_ok = true;
  bool balloon_ok = true;

 private:
  bool log(std::string call, bool answer) {
    calls_.push_back(std::move(call));
    return answer;
  }
  std::vector<std::string> calls_;
};

using Calls = std::vector<std::string>;

class PowerPlan : public testing::Test {
 protected:
  // One pass at wall time `now`; the monotonic clock runs with the wall clock.
  Calls pass(std::uint64_t now) {
    apply_power_wants(memory_, power_wants(data_, now), now, now, calls_);
    return calls_.take();
  }

  storage::AppData data_;
  PowerMemory memory_;
  RecordedCalls calls_;
};

TEST_F(PowerPlan, AwakeFromTheWindowToTheEndAndTheTimerForTheWindowBefore) {
  add(data_, event("a", kTen, kTen + kHour));
  EXPECT_EQ(pass(kTen - 10 * kMinute), (Calls{"cancel", "set " + std::to_string(5 * kMinute)}));
  EXPECT_EQ(pass(kTen - 8 * kMinute), Calls{});  // the same moment: not set again
  EXPECT_EQ(pass(kTen - 5 * kMinute - 1), Calls{});
  EXPECT_EQ(pass(kTen - 5 * kMinute), (Calls{"keep_awake", "cancel"}));  // the moment is no longer ahead
  EXPECT_EQ(pass(kTen - 5 * kMinute + 29'999), Calls{});
  EXPECT_EQ(pass(kTen - 5 * kMinute + 30'000), Calls{"keep_awake"});  // repeated every 30 s
  EXPECT_EQ(pass(kTen + kHour), Calls{"keep_awake"});
  EXPECT_EQ(pass(kTen + kHour + 1), Calls{"release"});
  EXPECT_EQ(pass(kTen + kHour + 2), Calls{});
}

TEST_F(PowerPlan, MovedMomentsReArmAndTheNearestCounts) {
  add(data_, event("late", kTen + kHour, kTen + 2 * kHour));
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", "set " + std::to_string(2 * kHour - 5 * kMinute)}));
  add(data_, event("early", kTen, kTen + kHour));
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", "set " + std::to_string(kHour - 5 * kMinute)}));
  data_.calendar_events.clear();
  EXPECT_EQ(pass(kTen - kHour), Calls{"cancel"});
}

struct WantsCase {
  const char* name;
  storage::CalendarEvent event;
  std::uint64_t now;
  PowerWants want;
};

const WantsCase kWantsCases[] = {
    {"AcknowledgedKeepsAwakeButArmsNothing",
     acknowledged(event("a", kTen, kTen + kHour)),
     kTen - 5 * kMinute,
     {true, std::nullopt}},
    {"AcknowledgedBeforeItsWindow", acknowledged(event("a", kTen, kTen + kHour)), kTen - kHour, {false, std::nullopt}},
    {"SnoozedArmsItsSnooze",
     snoozed_until(event("a", kTen, kTen + kHour), kTen + 10 * kMinute),
     kTen,
     {true, kTen + 10 * kMinute}},
    {"SnoozedPastTheEndArmsItsSnooze",
     snoozed_until(event("a", kTen, kTen + kHour), kTen + 2 * kHour),
     kTen,
     {true, kTen + 2 * kHour}},
    {"SnoozedPastTheEndStillArmsOnceTheEventEnded",
     snoozed_until(event("a", kTen, kTen), kTen + 10 * kMinute),
     kTen + kMinute,
     {false, kTen + 10 * kMinute}},
    {"AcknowledgedAfterASnoozeArmsNothing",
     acknowledged(snoozed_until(event("a", kTen, kTen), kTen + 10 * kMinute)),
     kTen + kMinute,
     {false, std::nullopt}},
    {"AlarmAfterTheEndNeverArms",
     with_alarm_at(event("a", kTen, kTen + kHour), kTen + 2 * kHour),
     kTen - kHour,
     {false, std::nullopt}},
    {"EndedWantsNothing", event("a", kTen, kTen + kHour), kTen + kHour + 1, {false, std::nullopt}},
};

class PowerWantsOf : public testing::TestWithParam<WantsCase> {};

TEST_P(PowerWantsOf, Event) {
  storage::AppData data;
  add(data, GetParam().event);
  EXPECT_EQ(power_wants(data, GetParam().now), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Power, PowerWantsOf, testing::ValuesIn(kWantsCases),
                         [](const testing::TestParamInfo<WantsCase>& i) { return std::string(i.param.name); });

TEST_F(PowerPlan, NoEventsNoCalls) {
  for (std::uint64_t t = kTen; t < kTen + 10 * kMinute; t += 2000) ASSERT_EQ(pass(t), Calls{}) << t;
}

TEST_F(PowerPlan, ARefusedKeepAwakeIsRetriedEveryPassAndWarnsOncePerRunOfFailures) {
  add(data_, event("a", kTen, kTen + kHour));
  calls_.timer = false;  // keeps the timer out of this test
  calls_.awake_ok = false;
  calls_.balloon_ok = false;  // no tray icon yet: the warning is tried again
  EXPECT_EQ(pass(kTen), (Calls{"keep_awake", "balloon " + std::string(kKeepAwakeRefused)}));
  calls_.balloon_ok = true;
  EXPECT_EQ(pass(kTen + 2000), (Calls{"keep_awake", "balloon " + std::string(kKeepAwakeRefused)}));
  EXPECT_EQ(pass(kTen + 4000), Calls{"keep_awake"});
  calls_.awake_ok = true;
  EXPECT_EQ(pass(kTen + 6000), Calls{"keep_awake"});
  EXPECT_EQ(pass(kTen + 8000), Calls{});
  calls_.awake_ok = false;
  EXPECT_EQ(pass(kTen + 36'000), (Calls{"keep_awake", "balloon " + std::string(kKeepAwakeRefused)}));
}

TEST_F(PowerPlan, ARejectedTimerIsRetriedAndWarnsOnce) {
  add(data_, event("a", kTen, kTen + kHour));
  calls_.timer_ok = false;
  const std::string set = "set " + std::to_string(kHour - 5 * kMinute);
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", set, "balloon " + std::string(kWakeTimerRejected)}));
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", set}));
  calls_.timer_ok = true;
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", set}));
  EXPECT_EQ(pass(kTen - kHour), Calls{});
  calls_.timer_ok = false;
  data_.calendar_events["a"].start_ms += kMinute;
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", "set " + std::to_string(kHour - 4 * kMinute),
                                       "balloon " + std::string(kWakeTimerRejected)}));
}

TEST_F(PowerPlan, WithoutATimerTheFirstWantedWakeWarnsOnce) {
  calls_.timer = false;
  EXPECT_EQ(pass(kTen - kHour), Calls{});
  add(data_, event("a", kTen, kTen + kHour));
  EXPECT_EQ(pass(kTen - kHour), Calls{"balloon " + std::string(kWakeTimerNotCreated)});
  EXPECT_EQ(pass(kTen - kHour), Calls{});
}

TEST(WakeDelay, AtLeastOneMillisecondAndAtMostTheLargestDueTime) {
  EXPECT_EQ(wake_delay_ms(kTen + 5, kTen), 5u);
  EXPECT_EQ(wake_delay_ms(kTen, kTen), 1u);
  EXPECT_EQ(wake_delay_ms(kTen - 5, kTen), 1u);
  EXPECT_EQ(wake_delay_ms(std::numeric_limits<std::uint64_t>::max(), 0), kLongestWakeDelayMs);
}

TEST(ReleasePower, ReleasesAndCancelsTheTimerWhenThereIsOne) {
  RecordedCalls calls;
  release_power(calls);
  EXPECT_EQ(calls.take(), (Calls{"release", "cancel"}));
  calls.timer = false;
  release_power(calls);
  EXPECT_EQ(calls.take(), Calls{"release"});
}

}  // namespace
}  // namespace velmot::alarm

/*
 * Feeds calendar events through power_wants, which derives whether to stay awake and when to wake,
 * and through apply_power_wants, which turns that into calls on a logging fake. PowerMemory lives
 * for a whole test and carries what was already done from pass to pass, so the order of passes
 * matters and an empty list means that nothing had to be repeated. The log is emptied after each
 * pass, so an expectation covers that pass alone. The remaining tests check the due time
 * conversion, the reading of the timer's result and the final release.
 */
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
  // A call is logged before its answer is given, so refused attempts show up too and retries can
  // be counted.
  bool keep_awake() override { return log("keep_awake", awake_ok); }
  bool release_awake() override { return log("release", true); }
  bool timer_exists() const override { return timer; }
  void cancel_timer() override { log("cancel", true); }
  bool set_timer(std::uint64_t moment) override { return log("set " + std::to_string(moment), timer_ok); }
  bool show_balloon(std::string_view text) override { return log("balloon " + std::string(text), balloon_ok); }

  // The calls since the last look.
  std::vector<std::string> take() { return std::exchange(calls_, {}); }

  // The existence check is not logged, so asking for the timer leaves no trace in the expected
  // lists.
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

std::string set(std::uint64_t moment) { return "set " + std::to_string(moment); }

class PowerPlan : public testing::Test {
 protected:
  // One pass at wall time `now`; the monotonic clock runs with the wall clock unless given.
  Calls pass(std::uint64_t now, std::optional<std::uint64_t> monotonic_now = std::nullopt) {
    apply_power_wants(memory_, power_wants(data_, now), monotonic_now.value_or(now), calls_);
    return calls_.take();
  }

  storage::AppData data_;
  PowerMemory memory_;
  RecordedCalls calls_;
};

TEST_F(PowerPlan, AwakeFromTheWindowToTheEndAndTheTimerForTheWindowBefore) {
  add(data_, event("a", kTen, kTen + kHour));
  // The window opens five minutes before the start. Cancelling comes first so that an older due
  // time is gone before the new one is set.
  EXPECT_EQ(pass(kTen - 10 * kMinute), (Calls{"cancel", set(kTen - 5 * kMinute)}));
  EXPECT_EQ(pass(kTen - 8 * kMinute), Calls{});  // the same moment: not set again
  EXPECT_EQ(pass(kTen - 5 * kMinute - 1), Calls{});
  EXPECT_EQ(pass(kTen - 5 * kMinute), (Calls{"keep_awake", "cancel"}));  // the moment is no longer ahead
  EXPECT_EQ(pass(kTen - 5 * kMinute + 29'999), Calls{});
  EXPECT_EQ(pass(kTen - 5 * kMinute + 30'000), Calls{"keep_awake"});  // repeated every 30 s
  // The end itself still counts as awake, and the last call is more than 30 s old, so it is
  // repeated. One millisecond later the release follows, once.
  EXPECT_EQ(pass(kTen + kHour), Calls{"keep_awake"});
  EXPECT_EQ(pass(kTen + kHour + 1), Calls{"release"});
  EXPECT_EQ(pass(kTen + kHour + 2), Calls{});
}

TEST_F(PowerPlan, MovedMomentsReArmAndTheNearestCounts) {
  add(data_, event("late", kTen + kHour, kTen + 2 * kHour));
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", set(kTen + kHour - 5 * kMinute)}));
  add(data_, event("early", kTen, kTen + kHour));
  // The wanted moment drops from 55 minutes after kTen to 5 minutes before it, so the timer is
  // armed again although the clock has not moved.
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", set(kTen - 5 * kMinute)}));
  data_.calendar_events.clear();
  // Nothing is wanted any more, so the cancel has no set after it.
  EXPECT_EQ(pass(kTen - kHour), Calls{"cancel"});
}

// One event seen at one moment; `want` holds the awake flag first, then the moment to wake at, if
// there is one.
struct WantsCase {
  const char* name;
  storage::CalendarEvent event;
  std::uint64_t now;
  PowerWants want;
};

// Staying awake and arming are decided apart. An acknowledged event still keeps the computer awake
// in its window but arms nothing. An event that starts and ends at kTen and is snoozed to ten
// minutes later gives, at one minute past, no awake but still the snooze moment.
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

// GoogleTest takes only letters, digits and underscores in these names, so the case names must be
// written without spaces and be unique.
INSTANTIATE_TEST_SUITE_P(Power, PowerWantsOf, testing::ValuesIn(kWantsCases),
                         [](const testing::TestParamInfo<WantsCase>& i) { return std::string(i.param.name); });

TEST_F(PowerPlan, NoEventsNoCalls) {
  // Makes 300 passes, two seconds apart; the assertion stops at the first stray call and prints
  // its moment.
  for (std::uint64_t t = kTen; t < kTen + 10 * kMinute; t += 2000) ASSERT_EQ(pass(t), Calls{}) << t;
}

TEST_F(PowerPlan, ARefusedKeepAwakeIsRetriedEveryPassAndWarnsOncePerRunOfFailures) {
  add(data_, event("a", kTen, kTen + kHour));
  calls_.timer = false;  // keeps the timer out of this test
  calls_.awake_ok = false;
  calls_.balloon_ok = false;  // no tray icon yet: the warning is tried again
  // The balloon is refused as well, so the warning does not count as given and comes again in the
  // next pass.
  EXPECT_EQ(pass(kTen), (Calls{"keep_awake", "balloon " + std::string(kKeepAwakeRefused)}));
  calls_.balloon_ok = true;
  EXPECT_EQ(pass(kTen + 2000), (Calls{"keep_awake", "balloon " + std::string(kKeepAwakeRefused)}));
  EXPECT_EQ(pass(kTen + 4000), Calls{"keep_awake"});
  calls_.awake_ok = true;
  // This success ends the run of failures and starts the 30 s wait, which is why the pass at 8 s
  // makes no call.
  EXPECT_EQ(pass(kTen + 6000), Calls{"keep_awake"});
  EXPECT_EQ(pass(kTen + 8000), Calls{});
  calls_.awake_ok = false;
  // 36 s is 30 s after the success at 6 s, so the call is due again. Its failure opens a new run
  // and warns anew.
  EXPECT_EQ(pass(kTen + 36'000), (Calls{"keep_awake", "balloon " + std::string(kKeepAwakeRefused)}));
}

TEST_F(PowerPlan, ARejectedTimerIsRetriedAndWarnsOnce) {
  add(data_, event("a", kTen, kTen + kHour));
  calls_.timer_ok = false;
  const std::string armed = set(kTen - 5 * kMinute);
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", armed, "balloon " + std::string(kWakeTimerRejected)}));
  // A rejected moment is not remembered as armed, so the same pass tries again, this time without
  // a balloon. Only after the accepted try does the next pass stay silent.
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", armed}));
  calls_.timer_ok = true;
  EXPECT_EQ(pass(kTen - kHour), (Calls{"cancel", armed}));
  EXPECT_EQ(pass(kTen - kHour), Calls{});
  calls_.timer_ok = false;
  // Moving the start by a minute moves the wake from five to four minutes before kTen. After the
  // accepted timer this rejection counts as a new one and is warned about.
  data_.calendar_events["a"].start_ms += kMinute;
  EXPECT_EQ(pass(kTen - kHour),
            (Calls{"cancel", set(kTen - 4 * kMinute), "balloon " + std::string(kWakeTimerRejected)}));
}

TEST_F(PowerPlan, WithoutATimerTheFirstWantedWakeWarnsOnce) {
  calls_.timer = false;
  // A missing timer alone is no reason to warn while no event wants a wake; no cancel or set is
  // tried in this test either.
  EXPECT_EQ(pass(kTen - kHour), Calls{});
  add(data_, event("a", kTen, kTen + kHour));
  EXPECT_EQ(pass(kTen - kHour), Calls{"balloon " + std::string(kWakeTimerNotCreated)});
  EXPECT_EQ(pass(kTen - kHour), Calls{});
}

// The timer is armed with the moment itself, so a clock set back (or forward) after arming
// moves nothing: Windows holds an absolute due time to the clock, and the armed moment stays.
TEST_F(PowerPlan, TheTimerIsArmedForTheMomentWhateverTheClockDoesAfterwards) {
  add(data_, event("a", kTen, kTen + kHour));
  // The monotonic clock is given separately here and advances by 2 s a pass while the wall clock
  // jumps, so the two cannot be mixed up unnoticed.
  EXPECT_EQ(pass(kTen - 2 * kHour, 0), (Calls{"cancel", set(kTen - 5 * kMinute)}));
  EXPECT_EQ(pass(kTen - 3 * kHour, 2000), Calls{});  // set back an hour
  EXPECT_EQ(pass(kTen - 20 * kMinute, 4000), Calls{});  // set forward
  EXPECT_EQ(pass(kTen - 5 * kMinute, 6000), (Calls{"keep_awake", "cancel"}));
}

TEST(WakeDueTime, HundredNanosecondsSince1601AndNeverNegative) {
  EXPECT_EQ(wake_due_time(0), 116'444'736'000'000'000);  // 1970-01-01 as a FILETIME
  // A millisecond is 10,000 units of 100 ns, added to the offset between the two epochs.
  EXPECT_EQ(wake_due_time(kTen), 116'444'736'000'000'000 + static_cast<std::int64_t>(kTen) * 10'000);
  const std::int64_t largest = wake_due_time(std::numeric_limits<std::uint64_t>::max());
  EXPECT_GT(largest, 0);
  // The largest input does not fit into the signed result. It has to end up within one millisecond
  // of the maximum, which leaves room for rounding to whole milliseconds, instead of wrapping to a
  // negative number, which Windows would take as a relative time.
  EXPECT_GT(largest, std::numeric_limits<std::int64_t>::max() - 10'000);
}

struct AcceptedCase {
  bool result;
  std::uint32_t last_error;
  bool accepted;
};

TEST(WakeTimerAccepted, ASuccessThatLeavesNotSupportedIsARefusal) {
  const AcceptedCase cases[] = {
      {true, 0, true},
      {true, kErrorNotSupported, false},  // the system cannot resume: the timer would wake nothing
      {false, 0, false},
      {false, 87, false},
      {true, 87, true},  // only that one code is a refusal
  };
  for (const AcceptedCase& c : cases) {
    // Prints both inputs, since the cases have no names.
    EXPECT_EQ(wake_timer_accepted(c.result, c.last_error), c.accepted) << c.result << " " << c.last_error;
  }
}

TEST(ReleasePower, ReleasesAndCancelsTheTimerWhenThereIsOne) {
  RecordedCalls calls;
  // No earlier keep-awake is needed: the release is made regardless, and only the cancel depends
  // on a timer being there.
  release_power(calls);
  EXPECT_EQ(calls.take(), (Calls{"release", "cancel"}));
  calls.timer = false;
  release_power(calls);
  EXPECT_EQ(calls.take(), Calls{"release"});
}

}  // namespace
}  // namespace velmot::alarm

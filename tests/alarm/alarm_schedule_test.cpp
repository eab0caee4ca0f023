#include "alarm/alarm_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "alarm_events.h"

namespace velmot::alarm {
namespace {

using namespace testing_events;

struct DueCase {
  const char* name;
  storage::CalendarEvent event;
  std::uint32_t lead_minutes;
  std::uint64_t first_due;  // due from here on, and not one ms before
  bool due_after_end;       // a pending snooze rings even once the event has ended
};

const DueCase kDueCases[] = {
    {"LeadBeforeStart", event("a", kTen, kTen + kHour), 5, kTen - 5 * kMinute, false},
    {"LeadBeforeAlarmAt", with_alarm_at(event("a", kTen, kTen + kHour), kTen - 30 * kMinute), 5, kTen - 35 * kMinute,
     false},
    {"SnoozeIgnoresTheLead", snoozed_until(event("a", kTen, kTen + kHour), kTen + 20 * kMinute), 30,
     kTen + 20 * kMinute, true},
    {"SnoozeBeforeTheWindow", snoozed_until(event("a", kTen, kTen + kHour), kTen - 50 * kMinute), 5,
     kTen - 50 * kMinute, true},
    {"LeadLongerThanTheEpoch", event("a", 3 * kMinute, kHour), 5, 0, false},
    // Without DTEND an event ends at its start: any snooze reaches past the end.
    {"SnoozePastTheEndOfAnEventWithoutEnd", snoozed_until(event("a", kTen, kTen), kTen + 5 * kMinute), 5,
     kTen + 5 * kMinute, true},
    // A local reminder lasts 15 minutes; a 30-minute snooze of its alarm ends after it.
    {"SnoozePastTheEndOfAReminder", snoozed_until(event("a", kTen, kTen + 15 * kMinute), kTen + 25 * kMinute), 5,
     kTen + 25 * kMinute, true},
};

class AlarmDue : public testing::TestWithParam<DueCase> {};

TEST_P(AlarmDue, FromItsMomentOn) {
  const DueCase& c = GetParam();
  EXPECT_EQ(alarm_moment(c.event, c.lead_minutes), c.first_due);
  // A moment of 0 has no millisecond before it, and the unsigned 0 - 1 would wrap to the largest
  // value. That row starts at minute 3 with a 5-minute lead, so its moment stops at 0.
  if (c.first_due > 0) {
    EXPECT_FALSE(is_due(c.event, c.lead_minutes, c.first_due - 1));
  }
  EXPECT_TRUE(is_due(c.event, c.lead_minutes, c.first_due));
  // The probe has to lie past both the end and the due moment. For the reminder that ends at 10:15
  // and is snoozed to 10:25 it is 10:25 plus 1 ms; the end alone would give a time at which the
  // snooze is still pending.
  const std::uint64_t after_end = std::max(c.event.end_ms, c.first_due) + 1;
  EXPECT_EQ(is_due(c.event, c.lead_minutes, after_end), c.due_after_end);
  EXPECT_FALSE(is_due(acknowledged(c.event), c.lead_minutes, c.first_due));
}

INSTANTIATE_TEST_SUITE_P(Alarm, AlarmDue, testing::ValuesIn(kDueCases),
                         [](const testing::TestParamInfo<DueCase>& i) { return std::string(i.param.name); });

TEST(NextDueAlarm, SmallestMomentFirstAndTheMapOrderBetweenEqualOnes) {
  storage::EventMap events;
  events["c"] = event("c", kTen - 2 * kMinute, kTen + kHour);                     // moment 09:53
  events["b"] = event("b", kTen, kTen + kHour);                                   // moment 09:55
  events["a"] = with_alarm_at(event("a", kTen + kHour, kTen + 2 * kHour), kTen);  // 09:55 too
  events["d"] = acknowledged(event("d", kTen - kHour, kTen + kHour));
  // The event "d" has a moment of 08:55, long past, but it is acknowledged and so does not count.
  EXPECT_EQ(next_due_alarm(events, 5, kTen - 7 * kMinute - 1), std::nullopt);
  // The last field is the scheduled time without the lead: 09:58 here, not the moment 09:53.
  EXPECT_EQ(next_due_alarm(events, 5, kTen - 7 * kMinute), (DueAlarm{"c", "Event c", kTen - 2 * kMinute}));
  events.erase("c");
  // "a" comes before "b" in the map; its scheduled time is its alarm_at_ms.
  EXPECT_EQ(next_due_alarm(events, 5, kTen), (DueAlarm{"a", "Event a", kTen}));
  events.erase("a");
  EXPECT_EQ(next_due_alarm(events, 5, kTen), (DueAlarm{"b", "Event b", kTen}));
}

// Without a mark: a clock ahead would otherwise delete upcoming events on every computer.
TEST(ForgetEndedEvents, MoreThanADayAfterTheEndWithoutAMark) {
  const std::uint64_t now = kTen + 3 * kHour;
  storage::AppData data;
  data.updated_at_ms = 7;
  add(data, event("old", now - 30 * kHour, now - kForgetAfterMs - 1));
  add(data, event("day", now - 30 * kHour, now - kForgetAfterMs));
  add(data, event("far", now, std::numeric_limits<std::uint64_t>::max()));
  ASSERT_TRUE(forget_ended_events(data, now, now + 5));
  EXPECT_EQ(data.calendar_events.count("old"), 0u);
  EXPECT_EQ(data.calendar_events.size(), 2u);
  EXPECT_TRUE(data.calendar_event_tombstones.empty());
  EXPECT_EQ(data.updated_at_ms, now + 5);

  EXPECT_FALSE(forget_ended_events(data, now, now + 9));
  EXPECT_EQ(data.updated_at_ms, now + 5);
}

}  // namespace
}  // namespace velmot::alarm

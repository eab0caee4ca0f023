/*
 * Checks how a start, a rule, excluded dates and added dates become one list of occurrences, each
 * with an instant and a wall time. The tests fill a RecurrenceSet, expand it over a window of UTC
 * seconds and compare the instants. One shared zone object serves as the set's own zone and as the
 * answer of the name lookup. Expected values are written as UTC text, so they do not depend on
 * that zone.
 */
#include "calendar/ical/recurrence_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/ical/ical_date.h"

namespace velmot::calendar::ical {

using namespace zones;
namespace {

// Reads the digits as UTC, since no offset is applied to the parsed wall time. Text that does not
// parse fails the test and gives 0.
std::int64_t utc(const char* text) {
  Result<DateValue> v = parse_date_text(text, {}, false);
  EXPECT_TRUE(v.ok()) << text;
  return v ? seconds_from_civil(v->wall) : 0;
}

// One hour east of UTC, two in summer 2024: clocks go forward at 02:00 on 31 March and back at
// 03:00 on 27 October.
class SummerZone : public TimeZone {
 public:
  std::int32_t offset_at(std::int64_t t) const override {
    // Both changes fall at 01:00 UTC: 02:00 less one hour in March, 03:00 less two in October. The
    // range is half open, so the new offset holds from the instant of the change.
    return t >= utc("20240331T010000") && t < utc("20241027T010000") ? 7200 : 3600;
  }
  LocalMapping map_local(const CivilDateTime& wall) const override {
    const std::int64_t w = seconds_from_civil(wall);
    // Each offset is tried and kept only if it is in force at the instant it gives. 02:30 on 27
    // October gives 01:30Z with one hour and 00:30Z with two; both hold, so the time is repeated,
    // with the earlier instant first.
    const bool winter = offset_at(w - 3600) == 3600;
    const bool summer = offset_at(w - 7200) == 7200;
    if (winter && summer) return {LocalKind::repeated, w - 7200, w - 3600};
    if (winter) return {LocalKind::unique, w - 3600, w - 3600};
    if (summer) return {LocalKind::unique, w - 7200, w - 7200};
    // 02:30 on 31 March gives 01:30Z, already summer, and 00:30Z, still winter, so neither holds.
    // The first value uses the offset before the gap, as the gap test expects.
    return {LocalKind::skipped, w - 3600, w - 7200};
  }
  std::string name() const override { return "Test/Summer"; }
};

const SummerZone kZone;

DateValue value(const char* text, const char* tzid = "") {
  Result<DateValue> v = parse_date_text(text, tzid, false);
  EXPECT_TRUE(v.ok()) << text;
  return v ? *v : DateValue{};
}

std::vector<std::int64_t> instants(const SetExpansion& e) {
  std::vector<std::int64_t> out;
  for (const Occurrence& o : e.occurrences) out.push_back(o.unix_seconds);
  return out;
}

RecurrenceSet zoned_set(const char* start, const char* rule) {
  RecurrenceSet set;
  set.start = value(start, "Test/Summer");
  set.zone = &kZone;
  // Dereferenced unchecked, so the rule text must be valid; a null rule leaves the start alone.
  if (rule) set.rule = *parse_rrule(rule);
  return set;
}

const ZoneLookup kLookup = [](std::string_view tzid) -> const TimeZone* {
  return tzid == "Test/Summer" ? &kZone : nullptr;
};

TEST(RecurrenceSet, WallTimeStaysAcrossClockChanges) {
  const RecurrenceSet set = zoned_set("20240329T090000", "FREQ=DAILY;COUNT=3");
  const SetExpansion e = expand_recurrence_set(set, 0, utc("20300101T000000"), 100, kLookup);
  EXPECT_EQ(instants(e),
            (std::vector<std::int64_t>{utc("20240329T080000"), utc("20240330T080000"), utc("20240331T070000")}));
  EXPECT_EQ(e.occurrences[2].wall, (CivilDateTime{{2024, 3, 31}, 9, 0, 0}));
  EXPECT_FALSE(e.truncated);
}

TEST(RecurrenceSet, GapAndOverlapArePlacedAsTheRfcSays) {
  // 02:30 does not exist on 31 March: read with the offset before the gap, 03:30 summer time.
  // 02:30 happens twice on 27 October: the first, still summer time.
  const RecurrenceSet set = zoned_set("20240330T023000", "FREQ=DAILY;COUNT=2");
  EXPECT_EQ(instants(expand_recurrence_set(set, 0, utc("20300101T000000"), 100, kLookup)),
            (std::vector<std::int64_t>{utc("20240330T013000"), utc("20240331T013000")}));
  const RecurrenceSet autumn = zoned_set("20241027T023000", nullptr);
  EXPECT_EQ(instants(expand_recurrence_set(autumn, 0, utc("20300101T000000"), 100, kLookup)),
            (std::vector<std::int64_t>{utc("20241027T003000")}));
}

TEST(RecurrenceSet, ExdatesAndRdatesOfEveryKind) {
  // The rule yields 4 to 11 March. The first four EXDATE values remove the 5th to the 8th and
  // COUNT is not refilled, so four days stay. The RDATEs add only two, because the one equal to
  // DTSTART merges with it.
  RecurrenceSet set = zoned_set("20240304T090000", "FREQ=DAILY;COUNT=8");
  set.exdates = {value("20240305T090000", "Test/Summer"),  // 08:00Z
                 value("20240306T080000Z"),
                 value("20240307"),                                    // the whole wall date
                 value("20240308T090000"),                             // floating: the set's zone
                 value("20240309T100000", "Test/Summer")};             // no occurrence at that time
  // The bare date 21 March stands for midnight in the set's zone, 23:00Z on the 20th.
  set.rdates = {value("20240320T120000Z"), value("20240304T080000Z"),  // DTSTART again
                value("20240321")};
  const SetExpansion e = expand_recurrence_set(set, 0, utc("20300101T000000"), 100, kLookup);
  EXPECT_EQ(instants(e),
            (std::vector<std::int64_t>{utc("20240304T080000"), utc("20240309T080000"), utc("20240310T080000"),
                                       utc("20240311T080000"), utc("20240320T120000"), utc("20240320T230000")}));
  EXPECT_EQ(e.occurrences[4].wall, (CivilDateTime{{2024, 3, 20}, 13, 0, 0}));
}

TEST(RecurrenceSet, UntilInUtcForAZonedStart) {
  // 09:00 summer time is 07:00Z: an UNTIL of 07:00Z keeps the 1 April occurrence, 06:59Z not.
  const RecurrenceSet keep = zoned_set("20240330T090000", "FREQ=DAILY;UNTIL=20240401T070000Z");
  EXPECT_EQ(expand_recurrence_set(keep, 0, utc("20300101T000000"), 100, kLookup).occurrences.size(), 3u);
  const RecurrenceSet drop = zoned_set("20240330T090000", "FREQ=DAILY;UNTIL=20240401T065959Z");
  EXPECT_EQ(expand_recurrence_set(drop, 0, utc("20300101T000000"), 100, kLookup).occurrences.size(), 2u);
}

TEST(RecurrenceSet, WindowEndsAreIncludedAndTheLimitTruncates) {
  RecurrenceSet set;
  set.start = value("20240101T000000Z");
  set.rule = *parse_rrule("FREQ=MINUTELY");
  const SetExpansion e = expand_recurrence_set(set, utc("20240101T001000"), utc("20240101T002000"), 100, kLookup);
  ASSERT_EQ(e.occurrences.size(), 11u);
  EXPECT_EQ(e.occurrences.front().unix_seconds, utc("20240101T001000"));
  EXPECT_EQ(e.occurrences.back().unix_seconds, utc("20240101T002000"));
  // The rule has no end, so the limit of 10000 stops it long before the window does.
  const SetExpansion cut = expand_recurrence_set(set, 0, utc("20300101T000000"), 10000, kLookup);
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.occurrences.size(), 10000u);
}

TEST(RecurrenceSet, DateStartExpandsDates) {
  RecurrenceSet set;
  set.start = value("20240229");
  set.zone = &kZone;
  set.rule = *parse_rrule("FREQ=YEARLY;UNTIL=20320229");
  const SetExpansion e = expand_recurrence_set(set, 0, utc("20400101T000000"), 100, kLookup);
  ASSERT_EQ(e.occurrences.size(), 3u);
  EXPECT_EQ(e.occurrences[1].wall.date, (CivilDate{2028, 2, 29}));
  // A date begins at midnight in the set's zone: 29 February 00:00, one hour east, is 23:00Z on
  // the 28th.
  EXPECT_EQ(e.occurrences[0].unix_seconds, utc("20240228T230000"));
}

}  // namespace
}  // namespace velmot::calendar::ical

/*
 * Checks how calendar date values, zone names and durations become instants in milliseconds since
 * the Unix epoch. Most of the tests walk tables whose expected numbers are written out, and the
 * fixture pins the local zone so that the fallback to it gives the same results on any computer.
 * The later tests build on the earlier rules: an event's end is found from its end value, its
 * duration or a default, using the same zone lookup and duration grammar.
 */
#include "calendar/zones/calendar_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmot::calendar::zones {
namespace {

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 24 * kHourMs;

DateValue utc(CivilDateTime wall) { return {DateValue::Kind::utc, wall, ""}; }
DateValue zoned(const char* tzid, CivilDateTime wall) { return {DateValue::Kind::zoned, wall, tzid}; }
DateValue floating(CivilDateTime wall) { return {DateValue::Kind::floating, wall, ""}; }
DateValue date(CivilDate day) { return {DateValue::Kind::date, {day, 0, 0, 0}, ""}; }

// The computer's local zone is pinned for every test here.
class CalendarTime : public testing::Test {
 protected:
  // Tokyo is nine hours ahead of UTC and has no clock changes, so a result that fell back to the
  // local zone differs clearly from the European and American ones.
  void SetUp() override { set_local_zone_override(find_zone("Asia/Tokyo")); }
  void TearDown() override { set_local_zone_override(nullptr); }
};

// Blanks around a name are dropped, but a doubled blank inside it is not repaired. An alias such
// as US/Eastern keeps its own name instead of turning into America/New_York.
TEST_F(CalendarTime, ResolvesZoneTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"Europe/Berlin", "Europe/Berlin"},
      {" Tokyo Standard Time ", "Asia/Tokyo"},
      {"\tW. Europe Standard Time\r\n", "Europe/Berlin"},
      {"Eastern Standard Time", "America/New_York"},
      {"US Mountain Standard Time", "America/Phoenix"},
      {"US/Eastern", "US/Eastern"},
      {"  Europe/Paris", "Europe/Paris"},
      // The database's names in another letter case; Windows names only as written.
      {"europe/berlin", "Europe/Berlin"},
      {"Europe/lisbon", "Europe/Lisbon"},
  };
  for (const auto& [text, want] : cases) {
    const TimeZone* zone = resolve_zone(text);
    ASSERT_NE(zone, nullptr) << text;
    EXPECT_EQ(zone->name(), want) << text;
  }
  for (const char* unknown : {"tokyo standard time", "TOKYO STANDARD TIME", "Tokyo  Standard Time",
                              "W. Europe Standard Time2", "", "   ", "Nowhere"}) {
    EXPECT_EQ(resolve_zone(unknown), nullptr) << unknown;
  }
  // Covers the whole Windows table, so a row that names a zone missing from the database fails
  // here.
  for (const WindowsZoneName& row : kWindowsZoneNames) {
    ASSERT_NE(resolve_zone(row.windows_name), nullptr) << row.windows_name;
    EXPECT_EQ(resolve_zone(row.windows_name)->name(), row.iana_name);
  }
}

// An empty want means that the value has no instant at all.
struct InstantCase {
  const char* name;
  DateValue value;
  std::optional<std::string> calendar_zone;
  std::optional<std::int64_t> want;
};

// The value's own zone comes first, then the calendar's, then the local one. So 10:00 on 1 July in
// "Nowhere" is 08:00Z with Paris (+2) and 01:00Z with the pinned Tokyo (+9). For Berlin's skipped
// 02:30 the later offset of +2 gives 00:30Z, which clocks there show as 01:30, before the jump.
const InstantCase kInstantCases[] = {
    {"Utc", utc({{2024, 3, 1}, 9, 0, 0}), "America/New_York", 1709283600000},
    {"Tzid", zoned("Europe/Berlin", {{2024, 3, 1}, 10, 0, 0}), std::nullopt, 1709283600000},
    {"WindowsTzid", zoned("W. Europe Standard Time", {{2024, 3, 1}, 10, 0, 0}), std::nullopt, 1709283600000},
    {"UnknownTzidUsesCalendarZone", zoned("Nowhere", {{2024, 7, 1}, 10, 0, 0}), "Europe/Paris", 1719820800000},
    {"LowerCaseWindowsNameUsesCalendarZone", zoned("tokyo standard time", {{2024, 7, 1}, 10, 0, 0}), "Europe/Paris",
     1719820800000},
    {"UnknownTzidAndNoCalendarZoneUsesLocal", zoned("Nowhere", {{2024, 7, 1}, 10, 0, 0}), std::nullopt, 1719795600000},
    {"UnknownTzidAndUnknownCalendarZoneUsesLocal", zoned("Nowhere", {{2024, 7, 1}, 10, 0, 0}), "Atlantis",
     1719795600000},
    {"FloatingInCalendarZone", floating({{2024, 7, 1}, 10, 0, 0}), " America/New_York ", 1719842400000},
    {"FloatingInLocalZone", floating({{2024, 7, 1}, 10, 0, 0}), std::nullopt, 1719795600000},
    {"DateIsMidnightInCalendarZone", date({2024, 7, 1}), "Europe/Berlin", 1719784800000},
    // Skipped hour: the offset after the jump, applied to the unshifted wall time.
    {"BerlinSkipped", zoned("Europe/Berlin", {{2024, 3, 31}, 2, 30, 0}), std::nullopt, 1711845000000},
    {"NewYorkSkipped", floating({{2024, 3, 10}, 2, 30, 0}), "America/New_York", 1710052200000},
    // Repeated hour: the earlier instant.
    {"BerlinRepeated", zoned("Europe/Berlin", {{2024, 10, 27}, 2, 30, 0}), std::nullopt, 1729989000000},
    {"NewYorkRepeated", floating({{2024, 11, 3}, 1, 30, 0}), "America/New_York", 1730611800000},
    // Samoa skipped a whole day: three hours later still does not exist, then no instant...
    {"SkippedDayHasNoInstant", zoned("Pacific/Apia", {{2011, 12, 30}, 12, 0, 0}), "Asia/Tokyo", std::nullopt},
    // ...but late that day the search reaches 31 December and its offset of +14 h.
    {"SkippedDayLateFindsNextDay", zoned("Pacific/Apia", {{2011, 12, 30}, 23, 0, 0}), std::nullopt, 1325235600000},
    {"InvalidDate", zoned("Europe/Berlin", {{2023, 2, 29}, 10, 0, 0}), std::nullopt, std::nullopt},
    {"InvalidTime", utc({{2024, 1, 1}, 24, 0, 0}), std::nullopt, std::nullopt},
    {"BeforeEpochIsNegative", utc({{1969, 7, 20}, 20, 17, 0}), std::nullopt, -14182980000},
    {"BeforeEpochInZone", zoned("Europe/Berlin", {{1969, 7, 20}, 21, 17, 0}), std::nullopt, -14182980000},
};

// In the Samoa rows, 12:00 plus three hours is 15:00, still inside the missing 30 December. From
// 23:00 the search reaches 02:00 on the 31st, and its offset of +14 applied to 23:00 gives 09:00Z
// on the 30th.
TEST_F(CalendarTime, PlacesValues) {
  for (const InstantCase& c : kInstantCases) {
    EXPECT_EQ(to_instant(c.value, c.calendar_zone), c.want) << c.name;
  }
}

// A skipped time is treated differently when the zone is only the local fallback: no instant,
// where a Berlin named by the value or the calendar yields one. A repeated time still takes the
// earlier instant.
TEST_F(CalendarTime, LocalZoneHasNoInstantForASkippedTime) {
  set_local_zone_override(find_zone("Europe/Berlin"));
  EXPECT_EQ(to_instant(floating({{2024, 3, 31}, 2, 30, 0}), std::nullopt), std::nullopt);
  EXPECT_EQ(to_instant(zoned("Nowhere", {{2024, 3, 31}, 2, 30, 0}), std::nullopt), std::nullopt);
  EXPECT_EQ(to_instant(floating({{2024, 10, 27}, 2, 30, 0}), std::nullopt), 1729989000000);
}

TEST_F(CalendarTime, MidnightAndNineOfADate) {
  EXPECT_EQ(local_midnight({2024, 3, 1}, "Europe/Berlin"), 1709247600000);
  EXPECT_EQ(local_nine_am({2024, 3, 1}, "Europe/Berlin"), 1709247600000 + 9 * kHourMs);
  // On the day the clocks go forward 09:00 is only eight hours after midnight.
  EXPECT_EQ(*local_nine_am({2024, 3, 31}, "Europe/Berlin") - *local_midnight({2024, 3, 31}, "Europe/Berlin"),
            8 * kHourMs);
  // With no calendar zone the pinned one counts: midnight in Tokyo (+9) comes eight hours before
  // midnight in Berlin (+1).
  EXPECT_EQ(local_midnight({2024, 3, 1}, std::nullopt), 1709247600000 - 8 * kHourMs);  // Tokyo
  EXPECT_EQ(local_midnight({2024, 2, 30}, "Europe/Berlin"), std::nullopt);
}

// Each text goes through both readers. They differ on texts with a time part, which have a length
// in milliseconds but no whole number of days.
struct DurationCase {
  const char* text;
  std::optional<std::uint64_t> timed_ms;
  std::optional<std::uint32_t> all_day_days;
};

// The longest accepted length is 36600 days, the same as 878400 hours; one second more is refused.
// In weeks the last fit is 5228, or 36596 days, since 5229 would be 36603. Zero and negative
// lengths are refused, weeks stand alone, and time units must follow the order H, M, S without
// repeats, though one may be left out. The row of twenty nines exceeds 64 bits and must be
// refused, not wrapped.
const DurationCase kDurationCases[] = {
    {"PT1H30M", 90 * 60'000, std::nullopt},
    {"+PT15M", 15 * 60'000, std::nullopt},
    {"PT45S", 45'000, std::nullopt},
    {"PT1H1S", kHourMs + 1000, std::nullopt},
    {"P1D", kDayMs, 1},
    {"+P3D", 3 * kDayMs, 3},
    {"P2W", 14 * kDayMs, 14},
    {"P1DT2H", 26 * kHourMs, std::nullopt},
    {"P36600D", 36600 * kDayMs, 36600},
    {"PT878400H", 36600 * kDayMs, std::nullopt},
    {"P5228W", 36596 * kDayMs, 36596},
    {"P36601D", std::nullopt, std::nullopt},
    {"PT878400H1S", std::nullopt, std::nullopt},
    {"P5229W", std::nullopt, std::nullopt},
    {"-PT1H", std::nullopt, std::nullopt},
    {"-P1D", std::nullopt, std::nullopt},
    {"PT0S", std::nullopt, std::nullopt},
    {"P0D", std::nullopt, std::nullopt},
    {"P0W", std::nullopt, std::nullopt},
    {"P", std::nullopt, std::nullopt},
    {"PT", std::nullopt, std::nullopt},
    {"P1DT", std::nullopt, std::nullopt},
    {"P1H", std::nullopt, std::nullopt},
    {"PT1D", std::nullopt, std::nullopt},
    {"PT1M1H", std::nullopt, std::nullopt},
    {"PT1H1H", std::nullopt, std::nullopt},
    {"P1W1D", std::nullopt, std::nullopt},
    {"P1WT1H", std::nullopt, std::nullopt},
    {"P1M", std::nullopt, std::nullopt},
    {"P1Y", std::nullopt, std::nullopt},
    {"PT1.5H", std::nullopt, std::nullopt},
    {"PTH", std::nullopt, std::nullopt},
    {"p1d", std::nullopt, std::nullopt},
    {"P 1D", std::nullopt, std::nullopt},
    {"PT1H ", std::nullopt, std::nullopt},
    {"1H", std::nullopt, std::nullopt},
    {"PT99999999999999999999S", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
};

TEST_F(CalendarTime, DurationGrammar) {
  for (const DurationCase& c : kDurationCases) {
    EXPECT_EQ(timed_duration_ms(c.text), c.timed_ms) << c.text;
    EXPECT_EQ(all_day_duration_days(c.text), c.all_day_days) << c.text;
  }
}

struct EndCase {
  const char* name;
  std::optional<DateValue> dtend;
  std::optional<std::string> duration;
  DateValue start;
  std::int64_t want;
};

constexpr std::int64_t kTimedStart = 1709283600000;   // 2024-03-01 09:00Z
constexpr std::int64_t kAllDayStart = 1709247600000;  // 2024-03-01 00:00 Berlin
// This value and kTimedStart describe the same moment, as kAllDay and kAllDayStart do, so they
// must be changed together. Both values stand above kEndCases because its rows copy them.
const DateValue kTimed = utc({{2024, 3, 1}, 9, 0, 0});
const DateValue kAllDay = date({2024, 3, 1});

// A readable end that is not before the start wins over the duration; otherwise the duration
// decides. If that is unusable too, a timed event ends at its start and an all-day event at the
// next midnight. Two weeks from 1 March give midnight of 15 March in Berlin, while "PT2H" has no
// whole days and so falls to the default.
const EndCase kEndCases[] = {
    {"Dtend", utc({{2024, 3, 1}, 10, 0, 0}), "PT5H", kTimed, kTimedStart + kHourMs},
    {"DtendEqualToStart", utc({{2024, 3, 1}, 9, 0, 0}), std::nullopt, kTimed, kTimedStart},
    {"DtendBeforeStartFallsToDuration", utc({{2024, 3, 1}, 8, 0, 0}), "PT2H", kTimed, kTimedStart + 2 * kHourMs},
    {"DtendUnreadableFallsToDuration", utc({{2024, 2, 30}, 8, 0, 0}), "PT2H", kTimed, kTimedStart + 2 * kHourMs},
    {"Duration", std::nullopt, "PT1H30M", kTimed, kTimedStart + 90 * 60'000},
    {"NegativeDuration", std::nullopt, "-PT1H", kTimed, kTimedStart},
    {"ZeroDuration", std::nullopt, "PT0S", kTimed, kTimedStart},
    {"TimedWithNothing", std::nullopt, std::nullopt, kTimed, kTimedStart},
    {"AllDayWeeks", std::nullopt, "P2W", kAllDay, 1710457200000},
    {"AllDayHoursMeanNextMidnight", std::nullopt, "PT2H", kAllDay, 1709334000000},
    {"AllDayWithNothing", std::nullopt, std::nullopt, kAllDay, 1709334000000},
    {"AllDayDtend", date({2024, 3, 4}), "P1D", kAllDay, 1709506800000},
};

TEST_F(CalendarTime, EventEnds) {
  const std::optional<std::string> berlin = "Europe/Berlin";
  for (const EndCase& c : kEndCases) {
    // The start is passed twice, as a value and as an instant, and the two must agree for the rows
    // to hold.
    const std::int64_t start_ms = c.start.is_date() ? kAllDayStart : kTimedStart;
    EXPECT_EQ(event_end(c.dtend, c.duration, c.start, start_ms, berlin), c.want) << c.name;
  }
}

TEST_F(CalendarTime, AllDayEndsFollowLocalMidnightAcrossClockChanges) {
  const std::optional<std::string> berlin = "Europe/Berlin";
  const DateValue start = date({2024, 3, 30});
  const std::int64_t start_ms = *local_midnight({2024, 3, 30}, berlin);
  // Two days that hold only 47 hours.
  EXPECT_EQ(event_end(std::nullopt, "P2D", start, start_ms, berlin), 1711922400000);
  // From 30 March 00:00 (+1) to 1 April 00:00 (+2) is 48 - 1 = 47 hours. Adding two fixed days of
  // 24 hours would end at 01:00 instead.
  EXPECT_EQ(1711922400000 - start_ms, 47 * kHourMs);
}

// Only 1000 ms are left below the largest value, while a day adds 86,400,000. Signed overflow is
// undefined in C++, so the sum has to be capped. The instant does not match kTimed, which shows
// that the duration is added to start_ms.
TEST_F(CalendarTime, TimedEndSaturates) {
  const std::int64_t near_end = std::numeric_limits<std::int64_t>::max() - 1000;
  EXPECT_EQ(event_end(std::nullopt, "P1D", kTimed, near_end, std::nullopt), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace velmot::calendar::zones

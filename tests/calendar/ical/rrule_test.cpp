/*
 * Checks the rule parser against valid and refused texts, and the expansion of a parsed rule
 * against fixed lists and against itself. expand() parses a rule, runs expand_rule() over a window
 * of wall times and formats what the callback receives, so the tests compare lists of text. The
 * table cases start the window at DTSTART; the window tests start it months to centuries later and
 * demand the same tail as a walk from DTSTART. A change that breaks the skipping ahead or the
 * counting of COUNT shows up there.
 */
#include "calendar/ical/rrule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calendar/ical/ical_date.h"
#include "calendar/ical/rrule_expand.h"

namespace velmot::calendar::ical {

using namespace zones;
namespace {

// Reads the text as a wall time and converts it with no zone offset. Text that does not parse
// fails the test and yields 0, so the test can go on.
std::int64_t wall(const char* text) {
  Result<DateValue> v = parse_date_text(text, {}, false);
  EXPECT_TRUE(v.ok()) << text;
  return v ? seconds_from_civil(v->wall) : 0;
}

std::string format(std::int64_t wall_seconds) {
  const CivilDateTime t = civil_from_seconds(wall_seconds);
  char buf[32];
  // Fields have a fixed width and run from year to second, so the order of the texts is the order
  // of the times; late_part() depends on that. It holds for the four-digit years used here.
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", t.date.year, t.date.month, t.date.day, t.hour, t.minute,
                t.second);
  return buf;
}

// The first `max` occurrences of a floating DTSTART inside [first, last] (wall times).
std::vector<std::string> expand(const char* rule_text, const char* start, std::size_t max, std::int64_t first,
                                std::int64_t last) {
  Result<RecurrenceRule> rule = parse_rrule(rule_text);
  EXPECT_TRUE(rule.ok()) << rule_text << ": " << (rule ? "" : rule.error().text);
  std::vector<std::string> out;
  // A refused rule has already failed the test above; without this return the dereference below
  // would read a value that is not there.
  if (!rule) return out;
  RuleExpansion request;
  request.start = wall(start);
  request.window_first = first;
  request.window_last = last;
  request.to_unix = [](std::int64_t w) { return w - 3600; };  // a zone one hour east of UTC
  const bool expanded = expand_rule(*rule, request, [&](std::int64_t w) {
    // The occurrence that fills the list is kept and then stops the walk, so max must be at least
    // 1. Such a stop still counts as success: expand_rule() is expected to return true either way.
    out.push_back(format(w));
    return out.size() < max;
  });
  EXPECT_TRUE(expanded) << rule_text;
  return out;
}

std::vector<std::string> expand_from_start(const char* rule_text, const char* start, std::size_t max) {
  // Forty years of 366 days put an end to rules without COUNT or UNTIL and still leave room for
  // rare dates such as 29 February.
  return expand(rule_text, start, max, wall(start), wall(start) + 40LL * 366 * 86400);
}

// One row of the table. WKST decides which days share a week: 5 August 1997 is a Tuesday, and with
// INTERVAL=2 a week from Monday still holds Sunday the 10th, while a week from Sunday began on the
// 3rd, so the next Sunday taken is the 17th. DTSTART is listed first even when the rule does not
// match it, and it uses up one of COUNT: the Friday the 13th row has COUNT=6 and five Fridays.
struct RuleCase {
  // Becomes the last part of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* rule;
  const char* start;
  std::vector<std::string> want;  // all occurrences when shorter than 12, else the first 12
};

// The examples of RFC 5545 section 3.8.5.3 (read as floating times) and a few more.
const RuleCase kRuleCases[] = {
    {"DailyTen",
     "FREQ=DAILY;COUNT=10",
     "19970902T090000",
     {"19970902T090000", "19970903T090000", "19970904T090000", "19970905T090000", "19970906T090000", "19970907T090000",
      "19970908T090000", "19970909T090000", "19970910T090000", "19970911T090000"}},
    {"EveryTenDaysFive",
     "FREQ=DAILY;INTERVAL=10;COUNT=5",
     "19970902T090000",
     {"19970902T090000", "19970912T090000", "19970922T090000", "19971002T090000", "19971012T090000"}},
    {"UntilDateEndsWithThatDay",
     "FREQ=DAILY;UNTIL=19970904",
     "19970902T090000",
     {"19970902T090000", "19970903T090000", "19970904T090000"}},
    {"UntilFloating", "FREQ=DAILY;UNTIL=19970904T085959", "19970902T090000", {"19970902T090000", "19970903T090000"}},
    {"UntilUtcComparedAsInstant",
     "FREQ=DAILY;UNTIL=19970904T080000Z",
     "19970902T090000",
     {"19970902T090000", "19970903T090000", "19970904T090000"}},
    {"WeeklyWkstMonday",
     "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
     "19970805T090000",
     {"19970805T090000", "19970810T090000", "19970819T090000", "19970824T090000"}},
    {"WeeklyWkstSunday",
     "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
     "19970805T090000",
     {"19970805T090000", "19970817T090000", "19970819T090000", "19970831T090000"}},
    {"MonthlyFirstFriday",
     "FREQ=MONTHLY;COUNT=10;BYDAY=1FR",
     "19970905T090000",
     {"19970905T090000", "19971003T090000", "19971107T090000", "19971205T090000", "19980102T090000", "19980206T090000",
      "19980306T090000", "19980403T090000", "19980501T090000", "19980605T090000"}},
    {"MonthlyFirstAndLastSunday",
     "FREQ=MONTHLY;INTERVAL=2;COUNT=6;BYDAY=1SU,-1SU",
     "19970907T090000",
     {"19970907T090000", "19970928T090000", "19971102T090000", "19971130T090000", "19980104T090000",
      "19980125T090000"}},
    {"ThirdToLastDay",
     "FREQ=MONTHLY;BYMONTHDAY=-3;COUNT=4",
     "19970928T090000",
     {"19970928T090000", "19971029T090000", "19971128T090000", "19971229T090000"}},
    {"Day31SkipsShortMonths",
     "FREQ=MONTHLY;BYMONTHDAY=31;COUNT=3",
     "20240131T090000",
     {"20240131T090000", "20240331T090000", "20240531T090000"}},
    {"DtstartDaySkipsShortMonths",
     "FREQ=MONTHLY;COUNT=3",
     "20240130T090000",
     {"20240130T090000", "20240330T090000", "20240430T090000"}},
    {"ThirdTuWeTh",
     "FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3",
     "19970904T090000",
     {"19970904T090000", "19971007T090000", "19971106T090000"}},
    {"SecondToLastWeekday",
     "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2;COUNT=7",
     "19970929T090000",
     {"19970929T090000", "19971030T090000", "19971127T090000", "19971230T090000", "19980129T090000", "19980226T090000",
      "19980330T090000"}},
    {"FridayThe13thKeepsDtstartFirst",
     "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13;COUNT=6",
     "19970902T090000",
     {"19970902T090000", "19980213T090000", "19980313T090000", "19981113T090000", "19990813T090000",
      "20001013T090000"}},
    {"YearDays",
     "FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200",
     "19970101T090000",
     {"19970101T090000", "19970410T090000", "19970719T090000", "20000101T090000", "20000409T090000", "20000718T090000",
      "20030101T090000", "20030410T090000", "20030719T090000", "20060101T090000"}},
    {"TwentiethMonday",
     "FREQ=YEARLY;BYDAY=20MO;COUNT=3",
     "19970519T090000",
     {"19970519T090000", "19980518T090000", "19990517T090000"}},
    {"WeekNumber20",
     "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO;COUNT=3",
     "19970512T090000",
     {"19970512T090000", "19980511T090000", "19990517T090000"}},
    {"WeekNumberAloneTakesDtstartWeekday",
     "FREQ=YEARLY;BYWEEKNO=1;COUNT=3",
     "20240102T090000",
     {"20240102T090000", "20241231T090000", "20251230T090000"}},
    {"LastWeekOfYear",
     "FREQ=YEARLY;BYWEEKNO=-1;BYDAY=SU;COUNT=3",
     "20201227T090000",
     {"20201227T090000", "20210103T090000", "20220102T090000"}},
    {"ThursdaysInMarch",
     "FREQ=YEARLY;BYMONTH=3;BYDAY=TH;COUNT=7",
     "19970313T090000",
     {"19970313T090000", "19970320T090000", "19970327T090000", "19980305T090000", "19980312T090000", "19980319T090000",
      "19980326T090000"}},
    {"ElectionDay",
     "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8;COUNT=3",
     "19961105T090000",
     {"19961105T090000", "20001107T090000", "20041102T090000"}},
    {"LeapDayYearly",
     "FREQ=YEARLY;COUNT=3",
     "20240229T100000",
     {"20240229T100000", "20280229T100000", "20320229T100000"}},
    {"LeapDayByMonth",
     "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1;COUNT=3",
     "20240229T100000",
     {"20240229T100000", "20250228T100000", "20260228T100000"}},
    {"EveryThreeHoursUntil",
     "FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000",
     "19970902T090000",
     {"19970902T090000", "19970902T120000", "19970902T150000"}},
    {"EveryFifteenMinutes",
     "FREQ=MINUTELY;INTERVAL=15;COUNT=6",
     "19970902T090000",
     {"19970902T090000", "19970902T091500", "19970902T093000", "19970902T094500", "19970902T100000",
      "19970902T101500"}},
    {"DailyTwentyMinutes",
     "FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40",
     "19970902T090000",
     {"19970902T090000", "19970902T092000", "19970902T094000", "19970902T100000", "19970902T102000", "19970902T104000",
      "19970902T110000", "19970902T112000", "19970902T114000", "19970902T120000", "19970902T122000",
      "19970902T124000"}},
    {"MinutelyTwentyAcrossTheNight",
     "FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,16;COUNT=8",
     "19970902T164000",
     {"19970902T164000", "19970903T090000", "19970903T092000", "19970903T094000", "19970903T160000", "19970903T162000",
      "19970903T164000", "19970904T090000"}},
    {"HourlyExpandsMinutes",
     "FREQ=HOURLY;BYMINUTE=15,45;BYSECOND=5;COUNT=4",
     "20240101T101505",
     {"20240101T101505", "20240101T104505", "20240101T111505", "20240101T114505"}},
    {"SecondlyLimitedBySecond",
     "FREQ=SECONDLY;INTERVAL=7;BYSECOND=0,30;COUNT=4",
     "20240101T000000",
     {"20240101T000000", "20240101T000330", "20240101T000700", "20240101T001030"}},
    {"SecondlyOnlyLeapSecondNever", "FREQ=SECONDLY;BYSECOND=60;COUNT=4", "20240101T000000", {"20240101T000000"}},
    {"SetPosBeyondAPeriodsOneCandidate", "FREQ=SECONDLY;BYSECOND=1;BYSETPOS=2", "20240101T000001", {"20240101T000001"}},
    {"YearlyLastSetPos",
     "FREQ=YEARLY;BYMONTH=6,12;BYDAY=FR;BYSETPOS=-1;COUNT=3",
     "20231229T080000",
     {"20231229T080000", "20241227T080000", "20251226T080000"}},
};

// Turns each row of the table into a test of its own, so one wrong rule does not stop the rest.
class RuleExpand : public testing::TestWithParam<RuleCase> {};

TEST_P(RuleExpand, MatchesTheRfc) {
  const RuleCase& c = GetParam();
  // The limit of 12 caps the list, so a row with 12 texts proves only the beginning of its rule,
  // while a shorter row also proves that nothing follows within the forty years.
  EXPECT_EQ(expand_from_start(c.rule, c.start, 12), c.want);
}

INSTANTIATE_TEST_SUITE_P(Calendar, RuleExpand, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// The late window of the tests below, and what of an expansion from DTSTART falls in it.
constexpr const char* kLateFirst = "20230601T000000";
constexpr const char* kLateLast = "20230801T000000";

std::vector<std::string> late_part(const std::vector<std::string>& all) {
  std::vector<std::string> tail;
  for (const std::string& s : all) {
    // A text comparison, with the first instant included. The end is not tested, since the callers
    // already stop the expansion at kLateLast.
    if (s >= kLateFirst) tail.push_back(s);
  }
  return tail;
}

// A window far from DTSTART must give exactly the occurrences that the expansion from DTSTART
// gives there: this holds the skipping ahead and the counting of COUNT against the plain walk.
TEST(RuleExpandWindow, LateWindowEqualsTheTailOfTheFullExpansion) {
  // Skipping ahead must keep the phase of INTERVAL. The second rule steps 3 days from 5 January
  // 2023; 1 June is 147 days on, which is 49 steps, so it is the first occurrence in the window.
  const std::pair<const char*, const char*> rules[] = {
      {"FREQ=DAILY;COUNT=500", "20230105T083000"},
      {"FREQ=DAILY;INTERVAL=3", "20230105T083000"},
      {"FREQ=WEEKLY;INTERVAL=3;BYDAY=MO,FR;COUNT=200", "20230105T083000"},
      {"FREQ=MONTHLY;BYDAY=-1FR;COUNT=30", "20230105T083000"},
      {"FREQ=YEARLY;BYMONTH=1,7;BYDAY=MO;BYHOUR=8,20", "20230105T083000"},
      {"FREQ=HOURLY;INTERVAL=5;BYMINUTE=0,30;COUNT=1500", "20230105T083000"},
      {"FREQ=HOURLY;INTERVAL=7;BYDAY=TU,SA;BYHOUR=1,2,3,20,21;COUNT=600", "20230105T083000"},
      {"FREQ=MINUTELY;INTERVAL=97;BYHOUR=6,7,8;BYSETPOS=1;COUNT=700", "20230105T083000"},
      {"FREQ=MINUTELY;INTERVAL=13;BYMONTHDAY=1,15;COUNT=2000", "20230105T083000"},
      {"FREQ=SECONDLY;INTERVAL=1799;BYDAY=WE;COUNT=5000", "20230105T083000"},
      {"FREQ=SECONDLY;INTERVAL=86401;COUNT=300", "20230105T083000"},
      // Centuries before the window: whole 400-year cycles are counted in one step.
      {"FREQ=MONTHLY;BYDAY=-1FR;COUNT=20000", "09000105T083000"},
      {"FREQ=YEARLY;BYMONTH=6;BYDAY=-1MO;COUNT=1500", "10000105T083000"},
      {"FREQ=WEEKLY;INTERVAL=3;BYDAY=TU,SA;COUNT=60000", "08000105T083000"},
      {"FREQ=DAILY;INTERVAL=7;BYMONTH=6,7;COUNT=20000", "05000105T083000"},
      {"FREQ=HOURLY;INTERVAL=5;BYHOUR=1,11;BYDAY=SU;COUNT=30000", "17000105T083000"},
      {"FREQ=HOURLY;INTERVAL=6;BYHOUR=2,8;BYDAY=SU;COUNT=100000", "15000105T083000"},
  };
  for (const auto& [rule, start] : rules) {
    SCOPED_TRACE(rule);
    // The limit of one million is meant to be out of reach: a list cut short by it would lose its
    // tail.
    const std::vector<std::string> tail = late_part(expand(rule, start, 1'000'000, wall(start), wall(kLateLast)));
    // Two empty lists would compare equal and prove nothing.
    EXPECT_FALSE(tail.empty());
    EXPECT_EQ(expand(rule, start, 1'000'000, wall(kLateFirst), wall(kLateLast)), tail);
  }
}

TEST(RuleExpandWindow, CountThatEndsBeforeTheWindowYieldsNothing) {
  // 100000 seconds from 08:30 on 5 January end at 12:16:39 the next day, and the UNTIL date below
  // is 1 March. Both lie before 1 June, so the expansion must come back empty and still succeed.
  EXPECT_TRUE(
      expand("FREQ=SECONDLY;COUNT=100000", "20230105T083000", 10, wall("20230601T000000"), wall("20230801T000000"))
          .empty());
  EXPECT_TRUE(
      expand("FREQ=DAILY;UNTIL=20230301", "20230105T083000", 10, wall("20230601T000000"), wall("20230801T000000"))
          .empty());
}

// Rules counted from centuries before the window by whole years, months or cycles: with a COUNT
// that runs out in the middle of the window, the late window ends exactly where the walk from
// DTSTART does.
TEST(RuleExpandWindow, CountRunningOutInALateWindowMatchesThePlainWalk) {
  const std::pair<const char*, const char*> rules[] = {
      {"FREQ=DAILY;BYMONTH=6,7", "12250101T090000"},
      {"FREQ=DAILY;INTERVAL=3;BYMONTHDAY=-1,1,15", "14000101T090000"},
      {"FREQ=DAILY;BYHOUR=9,17;BYSETPOS=-1", "16000101T090000"},
      {"FREQ=WEEKLY;BYMONTH=6,7", "12250101T090000"},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;BYMONTH=2,6,7", "13000101T090000"},
      {"FREQ=WEEKLY;INTERVAL=3;BYDAY=MO,FR;BYSETPOS=1", "15000101T090000"},
      {"FREQ=YEARLY;BYWEEKNO=1,-1,23,27;BYDAY=MO,SU", "12250101T090000"},
      {"FREQ=YEARLY;BYMONTH=6,7;BYMONTHDAY=1,2,3,-1;BYDAY=MO,TU,WE,TH,FR;BYHOUR=9,17;BYSETPOS=1,2,3,-2,-1",
       "12250101T090000"},
      {"FREQ=MONTHLY;BYDAY=1MO,-1FR;BYSETPOS=-1", "11000101T090000"},
      {"FREQ=SECONDLY;INTERVAL=13;BYMONTH=1,6,7;BYHOUR=3;BYMINUTE=0", "16250101T000000"},
      {"FREQ=HOURLY;INTERVAL=5;BYDAY=SU;BYMONTH=6,7", "15000101T000000"},
      {"FREQ=MINUTELY;INTERVAL=7;BYMONTHDAY=29;BYMONTH=2,6", "17000101T000000"},
  };
  for (const auto& [rule, start] : rules) {
    SCOPED_TRACE(rule);
    // The rules here carry no COUNT, so this walk gives the full list up to the window's end,
    // including the earlier occurrences that the COUNT below has to cover.
    const std::vector<std::string> all = expand(rule, start, 10'000'000, wall(start), wall(kLateLast));
    std::vector<std::string> tail = late_part(all);
    // With two or more, halving keeps at least one occurrence and drops at least one, so the early
    // end falls inside the window's list.
    ASSERT_GE(tail.size(), 2u);
    const std::size_t before = all.size() - tail.size();
    tail.resize(tail.size() / 2);
    // For the first rule, 798 years of 61 days and DTSTART itself make 48679 before the window,
    // which holds 61 more. Half of those is 30, so COUNT is 48709 and the last occurrence is on 30
    // June.
    const std::string counted = std::string(rule) + ";COUNT=" + std::to_string(before + tail.size());
    EXPECT_EQ(expand(counted.c_str(), start, 10'000'000, wall(kLateFirst), wall(kLateLast)), tail);
  }
}

TEST(RuleParse, ReadsEveryPart) {
  // Names and values are taken in either case, a plus sign before an ordinal is allowed, and the
  // X- part is passed over.
  Result<RecurrenceRule> rule = parse_rrule(
      "freq=yearly;interval=2;count=5;bysecond=0,30;byminute=5;byhour=9;byday=-1mo,+2TU,we;"
      "bymonthday=-1;byyearday=100;bymonth=2,3;bysetpos=-1;wkst=su;X-EXTRA=1");
  ASSERT_TRUE(rule.ok()) << rule.error().text;
  EXPECT_EQ(rule->freq, Frequency::yearly);
  EXPECT_EQ(rule->interval, 2);
  EXPECT_EQ(rule->count, 5u);
  EXPECT_EQ(rule->by_second, (std::vector<int>{0, 30}));
  // Weekdays count from Monday as 0. The first number is the ordinal, negative when counted from
  // the end, and 0 stands for none, so a plain WE becomes {0, 2}.
  EXPECT_EQ(rule->by_day, (std::vector<WeekdayNum>{{-1, 0}, {2, 1}, {0, 2}}));
  EXPECT_EQ(rule->by_month_day, (std::vector<int>{-1}));
  EXPECT_EQ(rule->week_start, 6);
  Result<RecurrenceRule> until = parse_rrule("FREQ=DAILY;UNTIL=20240301T000000Z");
  ASSERT_TRUE(until.ok());
  // The trailing Z marks the UNTIL as an instant. In the table above, 19970904T080000Z keeps the
  // 09:00 occurrence, since to_unix takes one hour off.
  EXPECT_EQ(until->until->kind, DateValue::Kind::utc);
}

TEST(RuleParse, RefusesWhatTheRfcForbids) {
  // Several texts sit one step past a limit: BYHOUR=24, BYMINUTE=60, BYSECOND=61, BYYEARDAY=367.
  // BYSECOND=60 is not here because it parses and expands in the table. Others join parts that are
  // valid alone, such as COUNT with UNTIL, or BYWEEKNO with an ordinal weekday. RSCALE is refused,
  // unlike the X- part above.
  const char* const bad[] = {
      "",
      "COUNT=3",
      "FREQ=DAILY;FREQ=WEEKLY",
      "FREQ=FORTNIGHTLY",
      "FREQ=DAILY;COUNT=3;UNTIL=20240101",
      "FREQ=DAILY;COUNT=0",
      "FREQ=DAILY;COUNT=-1",
      "FREQ=DAILY;INTERVAL=0",
      "FREQ=DAILY;UNTIL=2024",
      "FREQ=MONTHLY;BYWEEKNO=3",
      "FREQ=MONTHLY;BYYEARDAY=3",
      "FREQ=WEEKLY;BYMONTHDAY=3",
      "FREQ=WEEKLY;BYDAY=1MO",
      "FREQ=YEARLY;BYWEEKNO=3;BYDAY=1MO",
      "FREQ=DAILY;BYSETPOS=1",
      "FREQ=DAILY;BYHOUR=24",
      "FREQ=DAILY;BYMINUTE=60",
      "FREQ=DAILY;BYSECOND=61",
      "FREQ=MONTHLY;BYMONTHDAY=0",
      "FREQ=MONTHLY;BYMONTHDAY=32",
      "FREQ=YEARLY;BYYEARDAY=367",
      "FREQ=YEARLY;BYWEEKNO=54",
      "FREQ=YEARLY;BYMONTH=13",
      "FREQ=MONTHLY;BYDAY=0MO",
      "FREQ=MONTHLY;BYDAY=54MO",
      "FREQ=MONTHLY;BYDAY=MX",
      "FREQ=MONTHLY;BYDAY=MO,",
      "FREQ=DAILY;WKST=XX",
      "FREQ=DAILY;RSCALE=GREGORIAN",
      "FREQ=DAILY;;COUNT=2",
      "FREQ",
  };
  for (const char* text : bad) {
    // Not fatal, so one accepted text does not hide the ones after it; the text is printed to tell
    // which it was.
    EXPECT_FALSE(parse_rrule(text).ok()) << text;
  }
}

}  // namespace
}  // namespace velmot::calendar::ical

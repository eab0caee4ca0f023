// Our recurrence sets against two independent implementations, python-dateutil and libical,
// over the same rules and windows. Where an oracle differs, the case names it and says why
// RFC 5545 sides with us; the test then checks that it still differs (so the note stays true)
// and that we agree with the RFC's answer written in the case.
#include <libical/ical.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/ical/ical_date.h"
#include "calendar/ical/ical_import.h"
#include "calendar/ical/ical_parser.h"
#include "calendar/ical/recurrence_set.h"
#include "calendar/ical/rrule.h"
#include "calendar/zones/time_zone.h"
#include "os/os.h"
#include "test_support/temp_dir.h"

// Most cases leave the disagreement fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velmot::calendar::ical {

using namespace zones;
namespace {

using Instants = std::vector<std::int64_t>;

// What is known about one oracle on one case. Left at its defaults it means that the oracle must
// give our answer. refuses is only looked at when why is set, so a refusal needs its reason
// written down.
struct Disagreement {
  const char* why = nullptr;  // null: the oracle agrees
  bool refuses = false;       // the oracle rejects the input instead of answering
};

// One series with its window and what each oracle makes of it. The name is also the key under
// which the python-dateutil answer comes back, so it must be unique and free of tabs. The texts
// are plain pointers: they have to be literals or, as in ny(), strings that live as long as the
// table.
struct OracleCase {
  const char* name;
  std::vector<const char*> lines;  // DTSTART, RRULE, RDATE, EXDATE
  const char* first;               // window, UTC, both ends included
  const char* last;
  Disagreement dateutil;
  Disagreement libical;
  // When this is empty, our result is held against the oracles alone, as for
  // SecondlyLimitedBySecond, where python-dateutil still has to agree.
  std::vector<const char*> rfc;  // RFC 5545's answer (UTC), given where an oracle differs
};

// Turns a time from the table into Unix seconds by taking its wall clock as UTC: 19700102T000000Z
// gives 86400. A text that cannot be read marks the test as failed but does not stop it, and 0 is
// returned so that callers get a value.
std::int64_t utc(const char* text) {
  Result<DateValue> v = parse_date_text(text, {}, false);
  EXPECT_TRUE(v.ok()) << text;
  return v ? seconds_from_civil(v->wall) : 0;
}

// The reverse of utc(), used for output: 86400 gives 19700102T000000Z. With a year of four digits
// the text takes 16 characters and a terminator, well inside the buffer.
std::string iso(std::int64_t t) {
  const CivilDateTime c = civil_from_seconds(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", c.date.year, c.date.month, c.date.day, c.hour, c.minute,
                c.second);
  return buf;
}

// The checks compare these texts instead of the numbers, so a failure prints readable times. Order
// and repeats count in such a comparison, just as they would between the lists.
std::string show(const Instants& v) {
  std::string out;
  for (std::int64_t t : v) out += iso(t) + " ";
  return out;
}

const char* kNy = "America/New_York";

// Builds the two lines of a New York series: the start 19970902T090000 gives
// DTSTART;TZID=America/New_York:19970902T090000, followed by the rule as it came. OracleCase holds
// bare pointers, so the composed line needs a lasting owner; the static deque keeps it for the
// whole run, and adding at the end leaves earlier strings where they are. The rule is not copied
// and must outlive the table too.
std::vector<const char*> ny(const char* start, const char* rule) {
  static std::deque<std::string> keep;  // never moves its strings
  keep.push_back(std::string("DTSTART;TZID=") + kNy + ":" + start);
  return {keep.back().c_str(), rule};
}

// The table is built on the first call and stays the same, so the batch sent to Python and the
// test loop see the same cases. Two of them pin the end of a series: 23:00 on 10 March 2024 in Los
// Angeles is summer time, UTC-7, which is 06:00 UTC on the 11th. UNTIL=20240311T060000Z therefore
// includes that third day, and 055959Z ends with the second.
const std::vector<OracleCase>& cases() {
  // In MonthlyCountedFrom1000 the 12295th occurrence lies 12294 months after January 1000, which
  // is 1024 years and 6 months, so the series ends on 15 July 2024 and the window from May holds
  // three occurrences. EveryFifthMonthCountedFrom1000 ends 2459 times 5 = 12295 months on, in
  // August 2024, which leaves March and August in its window. A count that is off by one over the
  // centuries changes these answers.
  static const std::vector<OracleCase> all = {
      // RFC 5545 section 3.8.5.3, in New York as the RFC writes them.
      {"DailyTen", ny("19970902T090000", "RRULE:FREQ=DAILY;COUNT=10"), "19970101T000000Z", "19981231T000000Z"},
      {"DailyUntil", ny("19970902T090000", "RRULE:FREQ=DAILY;UNTIL=19971224T000000Z"), "19970101T000000Z",
       "19981231T000000Z"},
      {"EveryOtherDayOverClockChange", ny("19970902T090000", "RRULE:FREQ=DAILY;INTERVAL=2"), "19970101T000000Z",
       "19971231T000000Z"},
      {"EveryTenDaysFive", ny("19970902T090000", "RRULE:FREQ=DAILY;INTERVAL=10;COUNT=5"), "19970101T000000Z",
       "19981231T000000Z"},
      {"EveryDayInJanuary",
       ny("19980101T090000", "RRULE:FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA"),
       "19970101T000000Z", "20011231T000000Z"},
      {"WeeklyTen", ny("19970902T090000", "RRULE:FREQ=WEEKLY;COUNT=10"), "19970101T000000Z", "19981231T000000Z"},
      {"WeeklyUntil", ny("19970902T090000", "RRULE:FREQ=WEEKLY;UNTIL=19971224T000000Z"), "19970101T000000Z",
       "19981231T000000Z"},
      {"EveryOtherWeek", ny("19970902T090000", "RRULE:FREQ=WEEKLY;INTERVAL=2;WKST=SU"), "19970101T000000Z",
       "19980301T000000Z"},
      {"TuesdayThursdayFiveWeeks",
       ny("19970902T090000", "RRULE:FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH"), "19970101T000000Z",
       "19981231T000000Z"},
      {"MondayWednesdayFridayEveryOtherWeek",
       ny("19970901T090000", "RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR"),
       "19970101T000000Z", "19981231T000000Z"},
      {"MonthlyFirstFriday", ny("19970905T090000", "RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=1FR"), "19970101T000000Z",
       "19991231T000000Z"},
      {"EveryOtherMonthFirstAndLastSunday",
       ny("19970907T090000", "RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU"), "19970101T000000Z",
       "19991231T000000Z"},
      {"SecondToLastMonday", ny("19970922T090000", "RRULE:FREQ=MONTHLY;COUNT=6;BYDAY=-2MO"), "19970101T000000Z",
       "19991231T000000Z"},
      {"ThirdToLastDay", ny("19970928T090000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=-3"), "19970101T000000Z",
       "19980401T000000Z"},
      {"SecondAndFifteenth", ny("19970902T090000", "RRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15"), "19970101T000000Z",
       "19991231T000000Z"},
      {"FirstAndLastDay", ny("19970930T090000", "RRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1"), "19970101T000000Z",
       "19991231T000000Z"},
      {"EveryEighteenMonths",
       ny("19970910T090000", "RRULE:FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15"),
       "19970101T000000Z", "20001231T000000Z"},
      {"TuesdaysEveryOtherMonth", ny("19970902T090000", "RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=TU"), "19970101T000000Z",
       "19980501T000000Z"},
      {"JuneAndJuly", ny("19970610T090000", "RRULE:FREQ=YEARLY;COUNT=10;BYMONTH=6,7"), "19970101T000000Z",
       "20031231T000000Z"},
      {"YearDays", ny("19970101T090000", "RRULE:FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200"),
       "19960101T000000Z", "20081231T000000Z"},
      {"TwentiethMonday", ny("19970519T090000", "RRULE:FREQ=YEARLY;BYDAY=20MO"), "19970101T000000Z",
       "20001231T000000Z"},
      {"WeekNumberTwenty", ny("19970512T090000", "RRULE:FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO"), "19970101T000000Z",
       "20001231T000000Z"},
      {"ThursdaysInMarch", ny("19970313T090000", "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=TH"), "19970101T000000Z",
       "19991231T000000Z"},
      {"ThursdaysInSummer", ny("19970605T090000", "RRULE:FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8"), "19970101T000000Z",
       "19991231T000000Z"},
      {"FridayThe13th",
       {"DTSTART;TZID=America/New_York:19970902T090000", "RRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
        "EXDATE;TZID=America/New_York:19970902T090000"},
       "19970101T000000Z",
       "20010101T000000Z"},
      {"SaturdayAfterFirstSunday", ny("19970913T090000", "RRULE:FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13"),
       "19970101T000000Z", "19980701T000000Z"},
      {"ElectionDay",
       ny("19961105T090000", "RRULE:FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8"),
       "19960101T000000Z", "20101231T000000Z"},
      {"ThirdTuesdayWednesdayOrThursday", ny("19970904T090000", "RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3"),
       "19970101T000000Z", "19991231T000000Z"},
      {"SecondToLastWeekday", ny("19970929T090000", "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2"),
       "19970101T000000Z", "19980701T000000Z"},
      {"EveryThreeHoursUntil", ny("19970902T090000", "RRULE:FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000Z"),
       "19970101T000000Z", "19981231T000000Z"},
      {"EveryFifteenMinutes", ny("19970902T090000", "RRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=6"), "19970101T000000Z",
       "19981231T000000Z"},
      {"EveryNinetyMinutes", ny("19970902T090000", "RRULE:FREQ=MINUTELY;INTERVAL=90;COUNT=4"), "19970101T000000Z",
       "19981231T000000Z"},
      {"DailyEveryTwentyMinutes",
       ny("19970902T090000", "RRULE:FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40"), "19970902T000000Z",
       "19970904T000000Z"},
      {"MinutelyEveryTwentyMinutes",
       ny("19970902T090000", "RRULE:FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16"), "19970902T000000Z",
       "19970904T000000Z"},
      {"WeekStartMonday", ny("19970805T090000", "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO"),
       "19970101T000000Z", "19981231T000000Z"},
      {"WeekStartSunday", ny("19970805T090000", "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU"),
       "19970101T000000Z", "19981231T000000Z"},
      {"InvalidDatesAreSkipped", ny("20070115T090000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5"),
       "20070101T000000Z", "20081231T000000Z"},
      // Clock changes: the rule runs on the wall clock; 02:30 in the spring gap is read with the
      // offset before it (03:30 summer time), 02:30 in the autumn overlap is the first one.
      {"BerlinSpringGap",
       {"DTSTART;TZID=Europe/Berlin:20240329T023000", "RRULE:FREQ=DAILY;COUNT=4"},
       "20240101T000000Z",
       "20241231T000000Z",
       {"dateutil reads 02:30 of 31 March with the offset after the gap (01:30 winter time); "
        "RFC 5545 3.3.5 takes the offset before it (03:30 summer time)"},
       {"libical places 31 March right but then keeps 03:30 for the days after; the rule says 02:30"},
       {"20240329T013000Z", "20240330T013000Z", "20240331T013000Z", "20240401T003000Z"}},
      {"BerlinAutumnOverlap",
       {"DTSTART;TZID=Europe/Berlin:20241025T023000", "RRULE:FREQ=DAILY;COUNT=4"},
       "20240101T000000Z",
       "20241231T000000Z",
       {},
       {"libical takes the second 02:30 of 27 October; RFC 5545 3.3.5 takes the first"},
       {"20241025T003000Z", "20241026T003000Z", "20241027T003000Z", "20241028T013000Z"}},
      {"NewYorkHourlyOverTheRepeatedHour",
       ny("20241103T000000", "RRULE:FREQ=HOURLY;COUNT=5"),
       "20240101T000000Z",
       "20241231T000000Z",
       {},
       {"libical takes the second 01:00 of 3 November; RFC 5545 3.3.5 takes the first"},
       {"20241103T040000Z", "20241103T050000Z", "20241103T070000Z", "20241103T080000Z", "20241103T090000Z"}},
      {"NewYorkWeeklyOverSpringForward", ny("20240301T083000", "RRULE:FREQ=WEEKLY;COUNT=4"), "20240101T000000Z",
       "20241231T000000Z"},
      // All-day series (dates, read as UTC here).
      {"LeapDayYearly",
       {"DTSTART;VALUE=DATE:20240229", "RRULE:FREQ=YEARLY;COUNT=4"},
       "20240101T000000Z",
       "20401231T000000Z"},
      {"LeapDayLastOfFebruary",
       {"DTSTART;VALUE=DATE:20240229", "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1;COUNT=4"},
       "20240101T000000Z",
       "20401231T000000Z"},
      {"AllDayWeeklyWithDateExdates",
       {"DTSTART;VALUE=DATE:20240603", "RRULE:FREQ=WEEKLY;BYDAY=MO,TH;COUNT=8", "EXDATE;VALUE=DATE:20240606,20240613"},
       "20240101T000000Z",
       "20241231T000000Z"},
      // Sets: EXDATE and RDATE in other zones than DTSTART's.
      {"ExdateWithTzidAndUtcRdate",
       {"DTSTART;TZID=Europe/Berlin:20240304T090000", "RRULE:FREQ=WEEKLY;COUNT=5",
        "EXDATE;TZID=America/New_York:20240311T040000", "RDATE:20240401T120000Z"},
       "20240101T000000Z",
       "20241231T000000Z"},
      {"RdateWithTzid",
       {"DTSTART;TZID=Europe/Berlin:20240304T090000", "RRULE:FREQ=WEEKLY;COUNT=2",
        "RDATE;TZID=Asia/Tokyo:20240320T170000"},
       "20240101T000000Z",
       "20241231T000000Z",
       {"dateutil refuses a TZID on RDATE (\"unsupported RDATE parm\"); RFC 5545 3.8.5.2 allows it", true},
       {"libical reads the RDATE's wall time as UTC and drops its TZID"},
       {"20240304T080000Z", "20240311T080000Z", "20240320T080000Z"}},
      {"UnsynchronizedStartCountsFirst",
       {"DTSTART:20240110T090000Z", "RRULE:FREQ=MONTHLY;BYDAY=1MO;COUNT=3"},
       "20240101T000000Z",
       "20241231T000000Z",
       {"dateutil leaves out a DTSTART the rule does not produce; RFC 5545 3.8.5.3: DTSTART always "
        "counts as the first occurrence"},
       {"libical leaves out DTSTART as dateutil does"},
       {"20240110T090000Z", "20240205T090000Z", "20240304T090000Z"}},
      {"WeekNumberAlone",
       {"DTSTART:20240102T090000Z", "RRULE:FREQ=YEARLY;BYWEEKNO=1;COUNT=3"},
       "20240101T000000Z",
       "20261231T000000Z",
       {"dateutil takes every day of week 1; RFC 5545 3.3.10 takes what the rule leaves open (the "
        "weekday) from DTSTART"},
       {"libical leaves out DTSTART and takes Wednesdays, a weekday that neither the rule nor DTSTART names"},
       {"20240102T090000Z", "20241231T090000Z", "20251230T090000Z"}},
      {"UntilUtcForZonedStart",
       {"DTSTART;TZID=America/Los_Angeles:20240308T230000", "RRULE:FREQ=DAILY;UNTIL=20240311T060000Z"},
       "20240101T000000Z",
       "20241231T000000Z"},
      {"UntilUtcOneSecondShort",
       {"DTSTART;TZID=America/Los_Angeles:20240308T230000", "RRULE:FREQ=DAILY;UNTIL=20240311T055959Z"},
       "20240101T000000Z",
       "20241231T000000Z"},
      {"LastWorkdayOfMonth",
       {"DTSTART;TZID=Europe/London:20240131T170000", "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=6"},
       "20240101T000000Z",
       "20241231T000000Z"},
      {"NegativeMonthDays",
       {"DTSTART;TZID=Asia/Tokyo:20240117T080000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=-1,-15;COUNT=8"},
       "20240101T000000Z",
       "20241231T000000Z"},
      {"Day31InSydney",
       {"DTSTART;TZID=Australia/Sydney:20240131T100000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=31;COUNT=5"},
       "20240101T000000Z",
       "20251231T000000Z"},
      {"WeekStartSaturday",
       {"DTSTART:20240106T090000Z", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,SA;WKST=SA;COUNT=6"},
       "20240101T000000Z",
       "20241231T000000Z"},
      {"LastFridayOfJuneOrDecember",
       {"DTSTART;TZID=Europe/Paris:20231229T080000", "RRULE:FREQ=YEARLY;BYMONTH=6,12;BYDAY=FR;BYSETPOS=-1;COUNT=4"},
       "20230101T000000Z",
       "20271231T000000Z"},
      {"LastWeekOfTheYear",
       {"DTSTART:20210103T090000Z", "RRULE:FREQ=YEARLY;BYWEEKNO=-1;BYDAY=SU;COUNT=4"},
       "20200101T000000Z",
       "20251231T000000Z",
       {},
       {"libical finds the last week of some years only; week -1 is the last week of every year "
        "(53 in 2020, 52 in 2021 to 2023)"},
       {"20210103T090000Z", "20220102T090000Z", "20230101T090000Z", "20231231T090000Z"}},
      {"SecondlyLimitedBySecond",
       {"DTSTART:20240101T000000Z", "RRULE:FREQ=SECONDLY;INTERVAL=17;BYSECOND=0,17,34;COUNT=20"},
       "20240101T000000Z",
       "20240102T000000Z",
       {},
       {"libical ignores INTERVAL=17 once BYSECOND limits the seconds; INTERVAL applies to every "
        "frequency (RFC 5545 3.3.10)"}},
      {"MinutelyOnWeekendMornings",
       {"DTSTART:20240106T100000Z", "RRULE:FREQ=MINUTELY;INTERVAL=45;BYDAY=SA,SU;BYHOUR=10;COUNT=12"},
       "20240101T000000Z",
       "20241231T000000Z"},
      // A window far from DTSTART: counting and skipping ahead must not change the result.
      {"CountFarBeforeTheWindow",
       {"DTSTART;TZID=Europe/Berlin:20200106T090000", "RRULE:FREQ=DAILY;COUNT=2000"},
       "20240601T000000Z",
       "20240801T000000Z"},
      {"HourlyCountFarBeforeTheWindow",
       {"DTSTART:20240101T000000Z", "RRULE:FREQ=HOURLY;INTERVAL=7;COUNT=700"},
       "20240601T000000Z",
       "20240701T000000Z"},
      // Counted a cycle of 400 years at a time, with the COUNT running out inside the window.
      {"WeekNumbersCountedFrom1300",
       {"DTSTART:13000104T090000Z", "RRULE:FREQ=YEARLY;BYWEEKNO=1,20,40;BYDAY=MO;COUNT=2174"},
       "20240101T000000Z",
       "20241231T000000Z"},
      {"MonthlyCountedFrom1000",
       {"DTSTART:10000115T090000Z", "RRULE:FREQ=MONTHLY;COUNT=12295"},
       "20240501T000000Z",
       "20241231T000000Z"},
      {"EveryFifthMonthCountedFrom1000",
       {"DTSTART:10000115T090000Z", "RRULE:FREQ=MONTHLY;INTERVAL=5;COUNT=2460"},
       "20240101T000000Z",
       "20241231T000000Z"},
      {"WeeklyForeverFarBeforeTheWindow",
       {"DTSTART;TZID=Europe/Berlin:20100104T093000", "RRULE:FREQ=WEEKLY;BYDAY=MO,TH"},
       "20240601T000000Z",
       "20240801T000000Z"},
  };
  return all;
}

// ---- ours ----

Instants ours(const OracleCase& c) {
  // Our side goes through the real parser but not through the import: the lines are read, turned
  // into a RecurrenceSet here and expanded over the window. Errors on the way are recorded as
  // failures of the running case.
  std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n";
  for (const char* line : c.lines) text += std::string(line) + "\r\n";
  text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
  Result<IcalDocument> doc = parse_ical(text);
  EXPECT_TRUE(doc.ok());
  if (!doc) return {};
  const IcalComponent& event = doc->components[0].components[0];
  RecurrenceSet set;
  set.start = *date_value_of(*event.property("DTSTART"));
  // A DTSTART with a TZID and no Z runs on that zone's wall clock. Dates, UTC times and floating
  // times run in UTC, so an all-day 20240603 comes out as midnight UTC.
  set.zone = set.start.kind == DateValue::Kind::zoned ? find_zone(set.start.tzid) : find_zone("UTC");
  EXPECT_NE(set.zone, nullptr);
  if (const IcalProperty* rule = event.property("RRULE")) {
    Result<RecurrenceRule> parsed = parse_rrule(rule->value);
    EXPECT_TRUE(parsed.ok()) << rule->value;
    if (parsed) set.rule = *parsed;
  }
  // A case may have several RDATE and EXDATE lines, so their values are appended rather than
  // assigned. Each value keeps its own kind and TZID and may stand in another zone than DTSTART.
  for (const IcalProperty& p : event.properties) {
    if (p.name != "RDATE" && p.name != "EXDATE") continue;
    Result<std::vector<DateValue>> values = date_list_of(p);
    EXPECT_TRUE(values.ok());
    auto& into = p.name == "RDATE" ? set.rdates : set.exdates;
    into.insert(into.end(), values->begin(), values->end());
  }
  // The lookup passed in resolves the zones that RDATE and EXDATE values name. In
  // ExdateWithTzidAndUtcRdate, 04:00 in New York on 11 March 2024 is at UTC-4, thus 08:00 UTC, and
  // so is 09:00 in Berlin at UTC+1; the two are the same instant and that occurrence drops out.
  const SetExpansion e = expand_recurrence_set(set, utc(c.first), utc(c.last), 100000,
                                               [](std::string_view tzid) { return find_zone(tzid); });
  Instants out;
  for (const Occurrence& o : e.occurrences) out.push_back(o.unix_seconds);
  return out;
}

// ---- libical ----

void collect_span(icalcomponent*, struct icaltime_span* span, void* data) {
  // libical calls this once for each occurrence and hands data through untouched, so data must
  // point to an Instants. Only the start is kept, as the cases compare no durations.
  static_cast<Instants*>(data)->push_back(static_cast<std::int64_t>(span->start));
}

Instants libical(const OracleCase& c, bool& refused) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//oracle//EN\r\nBEGIN:VEVENT\r\nUID:oracle\r\n";
  for (const char* line : c.lines) text += std::string(line) + "\r\n";
  text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  // Set on both outcomes, so the caller can tell an input that libical could not parse from a
  // series without occurrences; either gives an empty list.
  refused = calendar == nullptr;
  if (!calendar) return {};
  icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
  Instants out;
  icaltimezone* utc_zone = icaltimezone_get_utc_timezone();
  const icaltimetype first = icaltime_from_timet_with_zone(static_cast<time_t>(utc(c.first)), 0, utc_zone);
  // The end of the iteration is exclusive; one second more includes the window's last second.
  const icaltimetype end = icaltime_from_timet_with_zone(static_cast<time_t>(utc(c.last) + 1), 0, utc_zone);
  icalcomponent_foreach_recurrence(event, first, end, collect_span, &out);
  // The event belongs to the calendar and goes with it, so this must wait until the iteration is
  // over. out holds plain numbers and stays valid.
  icalcomponent_free(calendar);
  // std::unique removes only equal neighbours, so the list is sorted first. Then starts outside
  // the window are dropped, with both ends counted as inside.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  std::erase_if(out, [&](std::int64_t t) { return t < utc(c.first) || t > utc(c.last); });
  return out;
}

// ---- python-dateutil ----

struct DateutilAnswer {
  bool refused = false;
  std::string error;
  Instants instants;
};

std::map<std::string, DateutilAnswer> dateutil_answers() {
  // All cases go to Python in one run, through one file in and one file out. dir has to live until
  // the answers are read, as both files lie in it.
  test_support::TempDir dir;
  const std::string in = dir.path() + "/cases.txt";
  const std::string out = dir.path() + "/answers.txt";
  std::string text;
  for (const OracleCase& c : cases()) {
    text += std::string(c.name) + "\t" + std::to_string(utc(c.first)) + "\t" + std::to_string(utc(c.last)) + "\t";
    // The content lines are joined by a backslash and the letter n, two characters, because a real
    // line break would end the record. Tabs separate the four fields before and around them.
    for (std::size_t i = 0; i < c.lines.size(); ++i) text += (i ? "\\n" : "") + std::string(c.lines[i]);
    text += "\n";
  }
  EXPECT_TRUE(os::write_file(in, text, false).ok());
  const std::string command = std::string(VELMOT_ICAL_PYTHON3) + " " + VELMOT_RRULE_ORACLE + " " + in + " " + out;
  // A failed run is recorded but not fatal here. If no answer file can be read, the map stays
  // empty and the size check at the start of the test stops it.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::map<std::string, DateutilAnswer> answers;
  Result<std::string> read = os::read_file(out);
  if (!read) return answers;
  std::istringstream lines(*read);
  std::string line;
  while (std::getline(lines, line)) {
    // An answer is name, status and rest, split at the first two tabs. For RdateWithTzid with
    // status ERR, a is 13 and b is 17, so the status is the 3 characters from 14 on. Later tabs
    // stay in rest.
    const std::size_t a = line.find('\t');
    const std::size_t b = line.find('\t', a + 1);
    DateutilAnswer answer;
    const std::string status = line.substr(a + 1, b - a - 1);
    const std::string rest = line.substr(b + 1);
    if (status == "ERR") {
      answer.refused = true;
      answer.error = rest;
    } else {
      // Any other status means a list of Unix seconds between commas. An empty rest gives no
      // items, so a series without occurrences is an answer too.
      std::istringstream items(rest);
      std::string item;
      while (std::getline(items, item, ',')) answer.instants.push_back(std::stoll(item));
    }
    answers[line.substr(0, a)] = answer;
  }
  return answers;
}

// There are three ways to pass: an oracle without a note must answer as we do, one noted as
// refusing must refuse, and one noted as different must answer and still differ. The last two fail
// once the oracle changes, and the message repeats the note that no longer holds.
void check_oracle(const char* oracle, const Disagreement& d, bool refused, const Instants& theirs,
                  const Instants& mine) {
  SCOPED_TRACE(oracle);
  if (!d.why) {
    EXPECT_FALSE(refused);
    EXPECT_EQ(show(mine), show(theirs));
    return;
  }
  if (d.refuses) {
    EXPECT_TRUE(refused) << "answers now: " << d.why;
  } else {
    // Without this a refusal would pass as a difference, because its empty list is unlike ours.
    EXPECT_FALSE(refused);
    EXPECT_NE(show(mine), show(theirs)) << "agrees now: " << d.why;
  }
}

// Python runs once for the suite, before its first test, and the answers are shared as static
// state until the suite is torn down.
class RecurrenceOracles : public testing::Test {
 protected:
  static void SetUpTestSuite() { answers_ = new std::map<std::string, DateutilAnswer>(dateutil_answers()); }
  static void TearDownTestSuite() {
    delete answers_;
    answers_ = nullptr;
  }
  static std::map<std::string, DateutilAnswer>* answers_;
};

std::map<std::string, DateutilAnswer>* RecurrenceOracles::answers_ = nullptr;

TEST_F(RecurrenceOracles, AgreeWhereTheRfcAllowsNoOtherAnswer) {
  // A case that lost its answer, or two cases with one name, make the sizes differ. This has to be
  // fatal, since operator[] below would put in an empty answer for a missing name.
  ASSERT_EQ(answers_->size(), cases().size());
  for (const OracleCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const Instants mine = ours(c);
    // Two empty lists would agree without proving anything, so each case must have an occurrence
    // in its window.
    EXPECT_FALSE(mine.empty());
    const DateutilAnswer& du = (*answers_)[c.name];
    check_oracle("python-dateutil", c.dateutil, du.refused, du.instants, mine);
    bool refused = false;
    // This call sets refused, so it has to come before the check that reads it.
    const Instants li = libical(c, refused);
    check_oracle("libical", c.libical, refused, li, mine);
    // The written answer settles what an oracle's difference leaves open. In BerlinSpringGap,
    // 02:30 on 31 March 2024 is read at UTC+1, which is 01:30 UTC, and 02:30 on the next day at
    // UTC+2 gives 00:30 UTC.
    if (!c.rfc.empty()) {
      Instants want;
      for (const char* t : c.rfc) want.push_back(utc(t));
      EXPECT_EQ(show(mine), show(want));
    }
  }
}

// ---- zones the feed defines itself ----

// libical reads a feed's VTIMEZONEs too, so a series in a zone of the feed's own is held against
// it alone: the whole import against libical's expansion, over the import's window at two dates
// whose windows hold changes of the clocks in all three zones. (RDATEs with a TZID stay out:
// libical reads their wall time as UTC, see RdateWithTzid.)
struct DefinedZoneCase {
  const char* name;
  const char* vtimezone;  // the component's lines inside BEGIN and END, after TZID
  // Quotes belong to this text where the zone's name holds a comma or colon, as RFC 5545 asks of
  // parameter values.
  const char* tzid;       // as the VEVENT's parameters write it
  const char* event;      // the VEVENT's lines after UID, with %s for the TZID
};

// The EXDATEs lie close after a change of clocks, where a wrong offset would show: in the first
// case 09:15 on 1 April 2024 is 07:15 UTC, the day after summer time began, and 09:15 on 31
// October is 08:15 UTC. Sydney's 7 April is the very day of the change, 183 steps of three days
// after the start. In EasternWithUntil, 18:00 on 6 December at UTC-5 equals UNTIL, so that Friday
// still counts.
const DefinedZoneCase kDefinedZoneCases[] = {
    {"CustomizedWesternEurope",
     "BEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
     "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
     "DTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
     "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\n",
     "Customized Time Zone",
     "DTSTART;TZID=%s:20230301T091500\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\n"
     "EXDATE;TZID=%s:20240401T091500\r\nEXDATE;TZID=%s:20241031T091500\r\n"},
    {"SydneyAcrossTheNewYear",
     "BEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+1100\r\nTZOFFSETTO:+1000\r\n"
     "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=4\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
     "DTSTART:16010101T020000\r\nTZOFFSETFROM:+1000\r\nTZOFFSETTO:+1100\r\n"
     "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=10\r\nEND:DAYLIGHT\r\n",
     "\"Canberra, Melbourne, Sydney\"",
     "DTSTART;TZID=%s:20221006T083000\r\nRRULE:FREQ=DAILY;INTERVAL=3\r\n"
     "EXDATE;TZID=%s:20240407T083000\r\n"},
    {"EasternWithUntil",
     "BEGIN:STANDARD\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
     "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=11\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
     "DTSTART:16010101T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
     "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=2SU;BYMONTH=3\r\nEND:DAYLIGHT\r\n",
     "\"(UTC-05:00) Eastern Time (US & Canada)\"",
     "DTSTART;TZID=%s:20240103T180000\r\nRRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=WE,FR;UNTIL=20241206T230000Z\r\n"},
};

// Puts the same tzid in place of every %s, whether a format has one or three, which a printf call
// with one argument could not do. Other characters are copied, a lone % among them. Reading p[1]
// is in bounds even at the last character, where it is the terminator.
std::string with_tzid(const char* format, const char* tzid) {
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += tzid;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

TEST(DefinedZoneOracle, AgreesWithLibical) {
  set_local_zone_override(find_zone("UTC"));
  for (const DefinedZoneCase& c : kDefinedZoneCases) {
    SCOPED_TRACE(c.name);
    std::string tzid = c.tzid;
    // In the VTIMEZONE the name is a property value, where quotes would count as part of it, so
    // the pair is cut off. The name defined there has to equal the parameter's value once that is
    // unquoted.
    if (tzid.front() == '"') tzid = tzid.substr(1, tzid.size() - 2);
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//oracle//EN\r\nBEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" +
        c.vtimezone + "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:oracle\r\n" + with_tzid(c.event, c.tzid) +
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    for (const std::uint64_t now_ms : {std::uint64_t{1710936000000}, std::uint64_t{1729425600000}}) {
      SCOPED_TRACE(now_ms);
      Result<std::vector<storage::CalendarEvent>> events =
          import_calendar_feed(text, storage::CalendarSource::google, now_ms);
      ASSERT_TRUE(events.ok()) << events.error().text;
      Instants mine;
      for (const storage::CalendarEvent& e : *events) mine.push_back(static_cast<std::int64_t>(e.start_ms / 1000));
      EXPECT_GT(mine.size(), 5u);
      icalcomponent* calendar = icalparser_parse_string(text.c_str());
      ASSERT_NE(calendar, nullptr);
      icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
      icaltimezone* utc_zone = icaltimezone_get_utc_timezone();
      // The window runs from one day before now (86400 s) to 60 days after it (5184000 s). The
      // first now is noon UTC on 20 March 2024, which gives noon on 19 March to noon on 19 May.
      // These bounds have to match the import's own, or events near the edges would show up on one
      // side only.
      const auto first = static_cast<time_t>(now_ms / 1000 - 86400);
      const auto last = static_cast<time_t>(now_ms / 1000 + 5184000);
      Instants theirs;
      icalcomponent_foreach_recurrence(event, icaltime_from_timet_with_zone(first, 0, utc_zone),
                                       icaltime_from_timet_with_zone(last + 1, 0, utc_zone), collect_span, &theirs);
      icalcomponent_free(calendar);
      std::sort(theirs.begin(), theirs.end());
      theirs.erase(std::unique(theirs.begin(), theirs.end()), theirs.end());
      std::erase_if(theirs, [&](std::int64_t t) { return t < first || t > last; });
      // theirs was sorted above and mine was not, so this also requires the import to return its
      // events by ascending start.
      EXPECT_EQ(show(mine), show(theirs));
    }
  }
  set_local_zone_override(nullptr);
}

}  // namespace
}  // namespace velmot::calendar::ical

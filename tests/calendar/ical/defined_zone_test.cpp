// The zones a feed defines itself, held against the database's zone they stand for: the
// offset at every change of a span of years and between them, and the placing of wall times in
// the hours the clocks skip and repeat.
#include "calendar/ical/defined_zone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/ical/feed_lines.h"
#include "calendar/ical/feed_zones.h"
#include "calendar/ical/ical_parser.h"
#include "calendar/zones/time_zone.h"

namespace velmot::calendar::ical {

using namespace zones;
namespace {

struct ZoneCase {
  const char* name;
  const char* database;  // the zone it stands for
  int first_year;        // the years in which the definition matches the database
  int last_year;
  std::vector<const char*> observances;  // the lines inside BEGIN:VTIMEZONE, after TZID
};

const ZoneCase kCases[] = {
    {"ExchangeWesternEurope",
     "Europe/Berlin",
     1996,
     2037,
     {"BEGIN:STANDARD", "DTSTART:16010101T030000", "TZOFFSETFROM:+0200", "TZOFFSETTO:+0100",
      "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10", "END:STANDARD", "BEGIN:DAYLIGHT", "DTSTART:16010101T020000",
      "TZOFFSETFROM:+0100", "TZOFFSETTO:+0200", "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3", "END:DAYLIGHT"}},
    // Daylight time across the new year, the order of the observances reversed.
    {"OutlookSydney",
     "Australia/Sydney",
     2008,
     2037,
     {"BEGIN:DAYLIGHT", "DTSTART:16010101T020000", "TZOFFSETFROM:+1000", "TZOFFSETTO:+1100",
      "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=10", "END:DAYLIGHT", "BEGIN:STANDARD", "DTSTART:16010101T030000",
      "TZOFFSETFROM:+1100", "TZOFFSETTO:+1000", "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=4", "END:STANDARD"}},
    // Rules that end with an UNTIL and the ones that follow them, as full-history exports write
    // them, with a first onset given by RDATE.
    {"HistoryOfNewYork",
     "America/New_York",
     1987,
     2037,
     {"BEGIN:DAYLIGHT",
      "DTSTART:19870405T020000",
      "TZOFFSETFROM:-0500",
      "TZOFFSETTO:-0400",
      "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z",
      "END:DAYLIGHT",
      "BEGIN:STANDARD",
      "DTSTART:19671029T020000",
      "TZOFFSETFROM:-0400",
      "TZOFFSETTO:-0500",
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T060000Z",
      "END:STANDARD",
      "BEGIN:DAYLIGHT",
      "DTSTART:20070311T020000",
      "TZOFFSETFROM:-0500",
      "TZOFFSETTO:-0400",
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU",
      "END:DAYLIGHT",
      "BEGIN:STANDARD",
      "DTSTART:20071104T020000",
      "TZOFFSETFROM:-0400",
      "TZOFFSETTO:-0500",
      "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU",
      "END:STANDARD",
      "BEGIN:STANDARD",
      "DTSTART:19661030T020000",
      "TZOFFSETFROM:-0400",
      "TZOFFSETTO:-0500",
      "RDATE:19661030T020000",
      "END:STANDARD"}},
    // One offset all year, from an observance of DTSTART alone.
    {"KualaLumpur",
     "Asia/Kuala_Lumpur",
     1982,
     2037,
     {"BEGIN:STANDARD", "DTSTART:16010101T000000", "TZOFFSETFROM:+0800", "TZOFFSETTO:+0800", "END:STANDARD"}},
};

class DefinedZones : public testing::TestWithParam<ZoneCase> {};

TEST_P(DefinedZones, MatchTheDatabase) {
  const ZoneCase& c = GetParam();
  std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Custom\r\n";
  for (const char* line : c.observances) text += std::string(line) + "\r\n";
  text += "END:VTIMEZONE\r\nEND:VCALENDAR\r\n";
  FeedLines lines(text.data(), 1);
  ASSERT_TRUE(read_ical(std::span<char>(text), lines).ok());
  FeedZones zones(lines);
  const TimeZone* own = zones.find("Custom");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->name(), "Custom");
  const TimeZone* database = find_zone(c.database);
  ASSERT_NE(database, nullptr);
  const std::int64_t from = seconds_from_civil({{c.first_year, 1, 1}, 0, 0, 0});
  const std::int64_t to = seconds_from_civil({{c.last_year, 12, 31}, 0, 0, 0});
  // Every change, a second before and at it, and a point in each week between.
  int changes = 0;
  for (std::optional<std::int64_t> t = database->next_transition(from); t && *t < to;
       t = database->next_transition(*t)) {
    ++changes;
    EXPECT_EQ(own->offset_at(*t - 1), database->offset_at(*t - 1)) << *t;
    EXPECT_EQ(own->offset_at(*t), database->offset_at(*t)) << *t;
  }
  for (std::int64_t t = from + 43200; t < to; t += 7 * 86400 + 3600) {
    ASSERT_EQ(own->offset_at(t), database->offset_at(t)) << t;
  }
  EXPECT_EQ(changes > 0, std::string(c.database) != "Asia/Kuala_Lumpur");
  // The next change the zone reports is the database's, where there is one.
  const std::int64_t mid = seconds_from_civil({{2030, 1, 1}, 0, 0, 0});
  std::optional<std::int64_t> next = own->next_transition(mid);
  while (next && own->offset_at(*next) == own->offset_at(mid) && *next < mid + 2 * 366 * 86400) {
    next = own->next_transition(*next);
  }
  const std::optional<std::int64_t> want = database->next_transition(mid);
  if (want && *want < mid + 366 * 86400) {
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, *want);
  }
  // Wall times around each change of 2024 map as in the database: skipped, repeated or unique.
  const std::int64_t y2024 = seconds_from_civil({{2024, 1, 1}, 0, 0, 0});
  for (std::optional<std::int64_t> t = database->next_transition(y2024); t && *t < y2024 + 366 * 86400;
       t = database->next_transition(*t)) {
    for (std::int64_t shift = -7200; shift <= 7200; shift += 1800) {
      const CivilDateTime wall = civil_from_seconds(*t + database->offset_at(*t) + shift);
      const LocalMapping a = own->map_local(wall);
      const LocalMapping b = database->map_local(wall);
      EXPECT_EQ(a.kind, b.kind) << *t << " " << shift;
      EXPECT_EQ(a.earlier, b.earlier) << *t << " " << shift;
      EXPECT_EQ(a.later, b.later) << *t << " " << shift;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Calendar, DefinedZones, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ZoneCase>& i) { return std::string(i.param.name); });

// A VTIMEZONE that cannot make a zone counts as absent, and so does a TZID no VTIMEZONE has;
// the TZID is matched as written, blanks around it aside.
TEST(DefinedZone, WhatCannotMakeAZoneIsAbsent) {
  struct Case {
    const char* name;
    const char* lines;
    bool defined;
  };
  const Case cases[] = {
      {"Yearly", "BEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD",
       true},
      {"NoObservance", "X-LIC-LOCATION:Nowhere", false},
      {"NoOffsetTo", "BEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0100\r\nEND:STANDARD", false},
      {"BadOffset",
       "BEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+01:00\r\nTZOFFSETTO:+0100\r\nEND:STANDARD", false},
      {"DateStart", "BEGIN:STANDARD\r\nDTSTART:16010101\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD",
       false},
      {"HourlyRule",
       "BEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=HOURLY\r\n"
       "END:STANDARD",
       false},
      {"TwoTimesADay",
       "BEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
       "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;BYHOUR=1,2\r\nEND:STANDARD",
       false},
      {"TooManyCounted",
       "BEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
       "RRULE:FREQ=YEARLY;BYMONTH=1,7;COUNT=5000\r\nEND:STANDARD",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = std::string("BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID: Own zone \r\n") + c.lines +
                       "\r\nEND:VTIMEZONE\r\nEND:VCALENDAR\r\n";
    FeedLines lines(text.data(), 1);
    ASSERT_TRUE(read_ical(std::span<char>(text), lines).ok());
    FeedZones zones(lines);
    EXPECT_EQ(zones.find("Own zone") != nullptr, c.defined);
    EXPECT_EQ(zones.find("own zone"), nullptr);
    EXPECT_EQ(zones.find("Europe/Lisbon"), find_zone("Europe/Lisbon"));
  }
}

// A line of an observance that cannot be read is skipped alone; an observance left without a
// line it needs is left out, and the zone is made of the others. Either had dropped the zone.
TEST(DefinedZone, WhatAnObservanceCannotReadLeavesTheRest) {
  const char* const extras[] = {
      "BEGIN:STANDARD\r\nDTSTART:19800101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO;X=\"a:+0100\r\nEND:STANDARD",
      "BEGIN:STANDARD\r\nDTSTART:19800101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:\"+0100\r\nEND:STANDARD",
      "BEGIN:STANDARD\r\nDTSTART;X=\"a:19800101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD",
      "BEGIN:DAYLIGHT\r\nDTSTART:19810329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
      "RDATE:1981-03-29\r\nRDATE:19820328T020000\r\nEND:DAYLIGHT",
  };
  for (const char* extra : extras) {
    SCOPED_TRACE(extra);
    std::string text = std::string("BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Berlin\r\n") + extra +
                       "\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                       "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
                       "DTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                       "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\nEND:VCALENDAR\r\n";
    FeedLines lines(text.data(), 1);
    ASSERT_TRUE(read_ical(std::span<char>(text), lines).ok());
    FeedZones zones(lines);
    const TimeZone* zone = zones.find("Berlin");
    ASSERT_NE(zone, nullptr);
    const TimeZone* berlin = find_zone("Europe/Berlin");
    for (const int month : {1, 4, 7, 11}) {
      const std::int64_t t = seconds_from_civil({{2024, month, 15}, 12, 0, 0});
      EXPECT_EQ(zone->offset_at(t), berlin->offset_at(t)) << month;
    }
  }
}

// A rule with a COUNT ends where the count does: the offset stays at its last onset's.
TEST(DefinedZone, CountedRuleEndsWithItsCount) {
  std::string text =
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Counted\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:20000326T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;COUNT=3\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nDTSTART:19991031T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;COUNT=3\r\nEND:STANDARD\r\n"
      "END:VTIMEZONE\r\nEND:VCALENDAR\r\n";
  FeedLines lines(text.data(), 1);
  ASSERT_TRUE(read_ical(std::span<char>(text), lines).ok());
  FeedZones zones(lines);
  const TimeZone* zone = zones.find("Counted");
  ASSERT_NE(zone, nullptr);
  const auto at = [](int y, int m, int d) { return seconds_from_civil({{y, m, d}, 12, 0, 0}); };
  EXPECT_EQ(zone->offset_at(at(1999, 6, 1)), 7200);  // before the first onset: its offset before
  EXPECT_EQ(zone->offset_at(at(2001, 7, 1)), 7200);  // the second summer
  EXPECT_EQ(zone->offset_at(at(2002, 1, 1)), 3600);  // after the third (last) standard onset
  EXPECT_EQ(zone->offset_at(at(2002, 7, 1)), 7200);  // the third summer
  EXPECT_EQ(zone->offset_at(at(2003, 7, 1)), 7200);  // no more onsets: summer time stays
  EXPECT_EQ(zone->offset_at(at(2030, 1, 1)), 7200);
}

}  // namespace
}  // namespace velmot::calendar::ical

#include "calendar/ical/ical_import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calendar/ical/event_id.h"
#include "calendar/ical/event_title.h"
#include "calendar/zones/calendar_time.h"
#include "calendar/zones/time_zone.h"
#include "os/os.h"
#include "test_support/trace_capture.h"

namespace velmot::calendar::ical {

using namespace zones;
using namespace std::string_literals;
namespace {

using storage::CalendarEvent;
using storage::CalendarSource;

constexpr std::uint64_t kNow = 1718020800000;  // 2024-06-10 12:00:00 UTC

std::string iso(std::uint64_t ms) {
  const CivilDateTime t = civil_from_seconds(static_cast<std::int64_t>(ms / 1000));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.date.year, t.date.month, t.date.day, t.hour, t.minute);
  return buf;
}

// One line per event: title, start and end in UTC, and for all-day events the alarm time.
std::vector<std::string> render(const std::vector<CalendarEvent>& events) {
  std::vector<std::string> out;
  for (const CalendarEvent& e : events) {
    std::string line = e.title + " | " + iso(e.start_ms) + " - " + iso(e.end_ms);
    if (e.all_day) line += " | all day, alarm " + iso(*e.alarm_at_ms);
    out.push_back(line);
  }
  return out;
}

const CalendarEvent* find(const std::vector<CalendarEvent>& events, const std::string& title) {
  for (const CalendarEvent& e : events) {
    if (e.title == title) return &e;
  }
  return nullptr;
}

std::string fixture(const char* name) {
  Result<std::string> text = os::read_file(std::string(VELMOT_FIXTURES) + "/calendar/" + name);
  EXPECT_TRUE(text.ok()) << name;
  return text ? *text : std::string();
}

class FeedImport : public testing::Test {
 protected:
  void SetUp() override { set_local_zone_override(find_zone("Europe/London")); }
  void TearDown() override { set_local_zone_override(nullptr); }

  static std::vector<CalendarEvent> import_ok(const std::string& text, CalendarSource source = CalendarSource::google) {
    Result<std::vector<CalendarEvent>> events = import_calendar_feed(text, source, kNow);
    EXPECT_TRUE(events.ok()) << events.error().text;
    return events ? *events : std::vector<CalendarEvent>{};
  }
  // The import that parses inside its own copy gives the same as the one over a view.
  static std::vector<CalendarEvent> import_in_place_ok(std::string text) {
    Result<std::vector<CalendarEvent>> events =
        import_calendar_feed_in_place(std::move(text), CalendarSource::google, kNow);
    EXPECT_TRUE(events.ok()) << events.error().text;
    return events ? *events : std::vector<CalendarEvent>{};
  }
  static std::string import_error(const std::string& text) {
    Result<std::vector<CalendarEvent>> events = import_calendar_feed(text, CalendarSource::google, kNow);
    return events ? std::string("(imported)") : events.error().text;
  }
};

std::string feed(const std::string& body, const std::string& calendar_properties = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + calendar_properties + body + "END:VCALENDAR\r\n";
}

std::string vevent(const std::string& lines) { return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n"; }

TEST_F(FeedImport, OutlookPublication) {
  const std::vector<CalendarEvent> events = import_ok(fixture("outlook_publication.ics"), CalendarSource::outlook);
  // Windows zone names (plain and quoted) read as Europe/Berlin and America/Los_Angeles; the
  // weekly standup began a year ago, skips its EXDATE and has one moved instance; the zone
  // Windows does not name is read from the feed's own VTIMEZONE (UTC+3 all year); the monthly
  // call's COUNT ends on 8 August; the event begun 25 hours ago is gone.
  EXPECT_EQ(render(events),
            (std::vector<std::string>{
                "Weekly standup | 2024-06-10 07:30 - 2024-06-10 08:00",
                "Custom zone weekly | 2024-06-11 12:00 - 2024-06-11 13:00",
                "Dentist | 2024-06-12 06:30 - 2024-06-12 07:00",
                "Board call | 2024-06-13 16:00 - 2024-06-13 17:00",
                "Custom zone weekly | 2024-06-18 12:00 - 2024-06-18 13:00",
                "Weekly standup (moved) | 2024-06-24 09:00 - 2024-06-24 09:30",
                "Custom zone weekly | 2024-06-25 12:00 - 2024-06-25 13:00",
                "Weekly standup | 2024-07-01 07:30 - 2024-07-01 08:00",
                "Custom zone weekly | 2024-07-02 12:00 - 2024-07-02 13:00",
                "Company holiday | 2024-07-03 23:00 - 2024-07-04 23:00 | all day, alarm 2024-07-04 08:00",
                "Weekly standup | 2024-07-08 07:30 - 2024-07-08 08:00",
                "Custom zone weekly | 2024-07-09 12:00 - 2024-07-09 13:00",
                "Board call | 2024-07-11 16:00 - 2024-07-11 17:00",
                "Weekly standup | 2024-07-15 07:30 - 2024-07-15 08:00",
                "Custom zone weekly | 2024-07-16 12:00 - 2024-07-16 13:00",
                "Weekly standup | 2024-07-22 07:30 - 2024-07-22 08:00",
                "Custom zone weekly | 2024-07-23 12:00 - 2024-07-23 13:00",
                "Weekly standup | 2024-07-29 07:30 - 2024-07-29 08:00",
                "Custom zone weekly | 2024-07-30 12:00 - 2024-07-30 13:00",
                "Weekly standup | 2024-08-05 07:30 - 2024-08-05 08:00",
                "Custom zone weekly | 2024-08-06 12:00 - 2024-08-06 13:00",
                "Board call | 2024-08-08 16:00 - 2024-08-08 17:00",
            }));
  const std::string uid =
      "040000008200E00074C5B7101A82E00800000000A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5D6E7F8A9B0C1D2E3F4A5B6C7D8E9F0";
  const CalendarEvent* moved = find(events, "Weekly standup (moved)");
  ASSERT_NE(moved, nullptr);
  const std::int64_t slot = 1719214200000;  // 2024-06-24 07:30 UTC, where it was before the move
  EXPECT_EQ(moved->id, event_id(CalendarSource::outlook, uid, slot));
  EXPECT_EQ(moved->provider_event_id, uid + "|" + std::to_string(slot));
  EXPECT_EQ(moved->updated_at_ms, 1717318800000u);  // its LAST-MODIFIED
  EXPECT_EQ(moved->alarm_at_ms, moved->start_ms);
  EXPECT_EQ(moved->source, CalendarSource::outlook);
  const CalendarEvent& first = events.front();
  EXPECT_EQ(first.provider_event_id, uid + "|" + std::to_string(first.start_ms));
  EXPECT_EQ(first.updated_at_ms, 1716199810000u);
  EXPECT_FALSE(first.alarm_acknowledged);
  EXPECT_FALSE(first.snooze_until_ms.has_value());
}

TEST_F(FeedImport, GooglePublication) {
  const std::vector<CalendarEvent> events = import_ok(fixture("google_publication.ics"));
  // X-WR-TIMEZONE places the all-day events in Paris; UTC series with a cancelled instance, a
  // renamed one, two contested ones (higher SEQUENCE, then later LAST-MODIFIED wins) and one
  // moved into the window from before it; a cancelled series takes its override with it; the
  // second copy of an event is dropped; the window's last millisecond is inside it.
  EXPECT_EQ(render(events),
            (std::vector<std::string>{
                "Yoga | 2024-06-10 06:00 - 2024-06-10 07:00",
                "Yoga | 2024-06-11 06:00 - 2024-06-11 07:00",
                "Yoga with Anna | 2024-06-13 06:00 - 2024-06-13 07:00",
                "Yoga (sequence 2) | 2024-06-14 07:00 - 2024-06-14 08:00",
                "Yoga late edit | 2024-06-15 08:00 - 2024-06-15 09:00",
                "Yoga | 2024-06-16 06:00 - 2024-06-16 07:00",
                "Yoga | 2024-06-16 15:00 - 2024-06-16 16:00",
                "Yoga | 2024-06-17 06:00 - 2024-06-17 07:00",
                "Yoga | 2024-06-18 06:00 - 2024-06-18 07:00",
                "Yoga | 2024-06-19 06:00 - 2024-06-19 07:00",
                "Lyon, then Turin | 2024-06-19 22:00 - 2024-06-22 22:00 | all day, alarm 2024-06-20 07:00",
                "Yoga | 2024-06-20 06:00 - 2024-06-20 07:00",
                "First copy | 2024-07-01 10:00 - 2024-07-01 11:00",
                "Birthday | 2024-07-14 22:00 - 2024-07-15 22:00 | all day, alarm 2024-07-15 07:00",
                "Exactly sixty days ahead | 2024-08-09 12:00 - 2024-08-09 12:00",
            }));
  // The instance moved from 1 June keeps the id of its slot.
  EXPECT_EQ(events[6].id, event_id(CalendarSource::google, "yoga@google.com", 1717221600000));
  EXPECT_EQ(events[6].updated_at_ms, 1717545600000u);
  EXPECT_EQ(events[0].id, "ical-e8690a652d8de5b25024110a105fa0fbb5f93a26a179a460b5601f1aaebee084");
}

// Each event's title and the local date it starts on, in `zone`.
std::vector<std::string> local_days(const std::vector<CalendarEvent>& events, const TimeZone& zone) {
  std::vector<std::string> out;
  for (const CalendarEvent& e : events) {
    const auto seconds = static_cast<std::int64_t>(e.start_ms / 1000);
    const CivilDate d = civil_from_seconds(seconds + zone.offset_at(seconds)).date;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d ", d.year, d.month, d.day);
    out.push_back(buf + e.title);
  }
  return out;
}

// Exchange writes the EXDATE and RECURRENCE-ID of an all-day series as midnight in the
// organiser's zone (Berlin here). They name dates: wherever the reader is, the deleted day stays
// deleted and the moved day shows once, on its new date.
TEST_F(FeedImport, ExchangeAllDaySeriesKeepsItsDeletedAndMovedDaysInEveryZone) {
  const std::string text = fixture("exchange_all_day_series.ics");
  for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney"}) {
    SCOPED_TRACE(name);
    const TimeZone* zone = find_zone(name);
    set_local_zone_override(zone);
    const std::vector<CalendarEvent> events = import_ok(text, CalendarSource::outlook);
    EXPECT_EQ(local_days(events, *zone), (std::vector<std::string>{
                                             "2024-06-12 Homeoffice",
                                             "2024-06-27 Homeoffice (moved)",
                                             "2024-07-03 Homeoffice",
                                             "2024-07-10 Homeoffice",
                                             "2024-07-17 Homeoffice",
                                             "2024-07-24 Homeoffice",
                                         }));
    ASSERT_EQ(events.size(), 6u);
    EXPECT_TRUE(events[1].all_day);
    // The moved day keeps the id of the slot it was moved from: 26 June, as this zone places it.
    const std::string uid =
        "040000008200E00074C5B7101A82E00800000000D0C1B2A3F4E5D6C7B8A9F0E1D2C3B4A5968778695A4B3C2D1E0F";
    EXPECT_EQ(events[1].id, event_id(CalendarSource::outlook, uid, *local_midnight({2024, 6, 26}, std::nullopt)));
  }
}

// A line that cannot be read counts as absent: the Outlook event whose DTSTART lost its closing
// quote has no start left and is skipped, the wiki event whose folded description lost its
// leading blank keeps everything else, and the rest of the feed imports. The trace has the
// count of skipped lines and nothing of them.
TEST_F(FeedImport, LineThatCannotBeReadCountsAsAbsent) {
  test_support::TraceCapture trace;
  EXPECT_EQ(render(import_ok(fixture("broken_lines.ics"), CalendarSource::outlook)),
            (std::vector<std::string>{
                "Review | 2024-06-12 07:00 - 2024-06-12 08:00",
                "Community call | 2024-06-13 16:00 - 2024-06-13 17:00",
                "Retrospective | 2024-06-14 12:00 - 2024-06-14 13:00",
            }));
  EXPECT_EQ(trace.lines(),
            (std::vector<std::string>{"worker: outlook feed: skipped 2 content lines that could not be read"}));
  // Lines the import reads and lines it passes over alike, folded or not, in the event or in
  // a component inside it or beside it.
  const char* const broken[] = {
      "X-NOTE;LANG:x\r\n",
      "X-NOTE;LANG=\"e\r\n n:x\r\n",
      "X-NOTE;=e:a long\r\n  note\r\n",
      "SUMMARY;LANGUAGE=\"en:Lost\r\n",
      "BEGIN:VALARM\r\nTRIGGER;X-P=\"-PT5M:1\r\nEND:VALARM\r\n",
  };
  for (const char* line : broken) {
    SCOPED_TRACE(line);
    const std::string text =
        feed(vevent("UID:a\r\nSUMMARY:Kept\r\n" + std::string(line) + "DTSTART:20240611T090000Z\r\n") +
             "BEGIN:X-GROUP\r\nX-A;=1:2\r\nEND:X-GROUP\r\n");
    EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{"Kept | 2024-06-11 09:00 - 2024-06-11 09:00"}));
  }
}

TEST_F(FeedImport, ByteOrderMarkAndLineEndingsChangeNothing) {
  const std::string text = fixture("google_publication.ics");
  std::string lf;
  for (char c : text) {
    if (c != '\r') lf += c;
  }
  const std::vector<CalendarEvent> plain = import_ok(text);
  EXPECT_EQ(import_ok("\xEF\xBB\xBF" + text), plain);
  EXPECT_EQ(import_ok(lf), plain);
  EXPECT_EQ(import_in_place_ok("\xEF\xBB\xBF" + lf), plain);
}

TEST_F(FeedImport, WindowsZoneNamesInEveryParameter) {
  const std::string text =
      feed(vevent("UID:w\r\nSUMMARY:Gym\r\n"
                  "DTSTART;TZID=\"W. Europe Standard Time\":20240611T180000\r\n"
                  "RRULE:FREQ=DAILY;COUNT=4\r\n"
                  "EXDATE;TZID=\"W. Europe Standard Time\":20240612T180000\r\n"
                  "EXDATE;TZID=W. Europe Standard Time:20240613T180000\r\n"
                  "RDATE;TZID=W. Europe Standard Time;VALUE=DATE-TIME:20240620T070000\r\n"));
  EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{
                                         "Gym | 2024-06-11 16:00 - 2024-06-11 16:00",
                                         "Gym | 2024-06-14 16:00 - 2024-06-14 16:00",
                                         "Gym | 2024-06-20 05:00 - 2024-06-20 05:00",
                                     }));
  EXPECT_EQ(import_in_place_ok(text), import_ok(text));
  // The calendar zone too; the names are read where zones are looked up, and a title that holds
  // one keeps it as written.
  const std::string floating =
      feed(vevent("UID:f\r\nSUMMARY:Call TZID=Tokyo Standard Time;\r\nDTSTART:20240611T090000\r\n"),
           "X-WR-TIMEZONE:Tokyo Standard Time\r\n");
  EXPECT_EQ(render(import_ok(floating)),
            (std::vector<std::string>{"Call TZID=Tokyo Standard Time; | 2024-06-11 00:00 - 2024-06-11 00:00"}));
}

// Outlook names zones of its own and defines them in the feed. Each is read from its VTIMEZONE,
// for DTSTART, DTEND, EXDATE and RECURRENCE-ID alike, so the feed imports as if it had named
// the database's zones: New York after its clocks went forward, Sydney across the end of its
// summer (which spans the new year), Kuala Lumpur all year at UTC+8.
TEST_F(FeedImport, ZonesTheFeedDefinesItself) {
  const std::string text = fixture("outlook_custom_zones.ics");
  std::string named = text;
  for (const auto& [own, database] :
       {std::pair<std::string, std::string>{"\"(UTC-05:00) Eastern Time (US & Canada)\"", "America/New_York"},
        {"Canberra, Melbourne, Sydney", "Australia/Sydney"},
        {"Customized Time Zone", "Asia/Kuala_Lumpur"}}) {
    for (std::size_t at = named.find(own); at != std::string::npos; at = named.find(own, at)) {
      named.replace(at, own.size(), database);
    }
  }
  constexpr std::uint64_t kMarch20Noon = 1710936000000;  // 2024-03-20 12:00:00 UTC
  Result<std::vector<CalendarEvent>> own = import_calendar_feed(text, CalendarSource::outlook, kMarch20Noon);
  Result<std::vector<CalendarEvent>> database = import_calendar_feed(named, CalendarSource::outlook, kMarch20Noon);
  ASSERT_TRUE(own.ok() && database.ok());
  const std::vector<std::string> lines = render(*own);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9),
            (std::vector<std::string>{
                "Stand-up | 2024-03-20 13:00 - 2024-03-20 13:15",
                "Sydney sync | 2024-03-20 21:30 - 2024-03-20 22:00",
                "Stand-up | 2024-03-25 13:00 - 2024-03-25 13:15",
                "Sydney sync | 2024-03-27 21:30 - 2024-03-27 22:00",
                "Stand-up (late) | 2024-04-01 15:00 - 2024-04-01 15:15",
                "Stand-up | 2024-04-03 13:00 - 2024-04-03 13:15",
                "Sydney sync | 2024-04-03 21:30 - 2024-04-03 22:00",
                "Stand-up | 2024-04-08 13:00 - 2024-04-08 13:15",
                "Supplier visit | 2024-04-10 06:00 - 2024-04-10 08:00",
            }));
  EXPECT_EQ(lines[9], "Stand-up | 2024-04-10 13:00 - 2024-04-10 13:15");
  EXPECT_EQ(lines[10], "Sydney sync | 2024-04-10 22:30 - 2024-04-10 23:00");
  EXPECT_EQ(lines, render(*database));
  std::vector<std::string> own_ids, database_ids;
  for (const CalendarEvent& e : *own) own_ids.push_back(e.id);
  for (const CalendarEvent& e : *database) database_ids.push_back(e.id);
  EXPECT_EQ(own_ids, database_ids);
}

// A VTIMEZONE's TZID is a TEXT value with its escapes; the values refer to the zone by the name
// it gives, quoted or not, or by the TZID as written. Each zone is UTC+8 all year, so 09:00 is
// 01:00 UTC, where the computer's zone (London) would have made it 08:00.
TEST_F(FeedImport, EscapedZoneNamesMatchTheirVTimezone) {
  struct Case {
    const char* name;
    const char* zone_tzid;  // as the VTIMEZONE writes it
    const char* parameter;  // as DTSTART refers to it
  };
  const Case cases[] = {
      {"CommaQuoted", "Kuala Lumpur\\, Singapore", "\"Kuala Lumpur, Singapore\""},
      {"CommaUnquoted", "Kuala Lumpur\\, Singapore", "Kuala Lumpur, Singapore"},
      {"CommaEscapedUnquoted", "Kuala Lumpur\\, Singapore", "Kuala Lumpur\\, Singapore"},
      {"CommaEscapedQuoted", "Kuala Lumpur\\, Singapore", "\"Kuala Lumpur\\, Singapore\""},
      {"OutlookCommas", "(UTC+08:00) Kuala Lumpur\\, Singapore", "\"(UTC+08:00) Kuala Lumpur, Singapore\""},
      {"SemicolonQuoted", "Office\\; Singapore", "\"Office; Singapore\""},
      {"SemicolonEscapedUnquoted", "Office\\; Singapore", "Office\\; Singapore"},
      {"SemicolonEscapedQuoted", "Office\\; Singapore", "\"Office\\; Singapore\""},
      {"BackslashQuoted", "Office\\\\Singapore", "\"Office\\Singapore\""},
      {"BackslashUnquoted", "Office\\\\Singapore", "Office\\Singapore"},
      {"BackslashEscapedUnquoted", "Office\\\\Singapore", "Office\\\\Singapore"},
      {"NoEscapes", "Singapore office", "Singapore office"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zone = std::string("BEGIN:VTIMEZONE\r\nTZID:") + c.zone_tzid +
                             "\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0800\r\n"
                             "TZOFFSETTO:+0800\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const std::string start = std::string("DTSTART;TZID=") + c.parameter + ":";
    const std::string text =
        feed(zone + vevent("UID:once\r\nSUMMARY:Once\r\n" + start + "20240611T090000\r\n") +
             vevent("UID:weekly\r\nSUMMARY:Weekly\r\n" + start + "20240101T100000\r\nRRULE:FREQ=WEEKLY;COUNT=26\r\n"));
    EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{
                                           "Weekly | 2024-06-10 02:00 - 2024-06-10 02:00",
                                           "Once | 2024-06-11 01:00 - 2024-06-11 01:00",
                                           "Weekly | 2024-06-17 02:00 - 2024-06-17 02:00",
                                           "Weekly | 2024-06-24 02:00 - 2024-06-24 02:00",
                                       }));
  }
}

// The sync worker's stop request ends an import, which then has no result.
TEST_F(FeedImport, StopRequestEndsTheImport) {
  const std::string text = feed(vevent("UID:a\r\nDTSTART:20240611T090000Z\r\nRRULE:FREQ=DAILY\r\n"));
  std::atomic<bool> stop{true};
  const Result<std::vector<CalendarEvent>> stopped = import_calendar_feed(text, CalendarSource::google, kNow, stop);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().text, kImportStopped);
  stop = false;
  EXPECT_EQ(import_calendar_feed(text, CalendarSource::google, kNow, stop)->size(), 60u);
}

TEST_F(FeedImport, UnknownZoneOutsideTheWindowYieldsNothing) {
  const std::string text = feed(vevent("UID:u\r\nDTSTART;TZID=Mars/Olympus:20240101T090000\r\nRRULE:FREQ=WEEKLY\r\n"));
  EXPECT_TRUE(import_ok(text).empty());
}

TEST_F(FeedImport, RuleTheExpanderRefusesLeavesTheStartOnly) {
  const char* const refused[] = {
      "FREQ=WEEKLY;BYMONTHDAY=3",                   // forbidden combination
      "FREQ=DAILY;COUNT=3;UNTIL=20240701T000000Z",  // COUNT with UNTIL
      "FREQ=DAILY;BYHOUR=25",                       // out of range
  };
  for (const char* rule : refused) {
    const std::string text =
        feed(vevent("UID:r\r\nSUMMARY:Once\r\nDTSTART:20240611T090000Z\r\nRRULE:" + std::string(rule) + "\r\n"));
    EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{"Once | 2024-06-11 09:00 - 2024-06-11 09:00"}))
        << rule;
  }
  // 13-second steps counted over 600 years leave far more than 10000 for the window.
  const std::string far = feed(vevent(
      "UID:f\r\nSUMMARY:Far\r\nDTSTART:14240611T090000Z\r\nRRULE:FREQ=SECONDLY;INTERVAL=13;COUNT=999999999999\r\n"));
  EXPECT_EQ(import_error(far), "Calendar feed expands beyond the maximum of 10000 upcoming events.");
}

// A series whose expansion takes more than a series may is a rule the expander refuses: it has
// its one occurrence (here long before the window), and the other events import. A hundred of
// them had spent the whole feed's work and failed it.
TEST_F(FeedImport, SeriesPastTheWorkLimitFallsBackAlone) {
  std::string body = vevent(
      "UID:standup@google.com\r\nSUMMARY:Standup\r\nDTSTART;TZID=Europe/Berlin:20240103T093000\r\n"
      "DTEND;TZID=Europe/Berlin:20240103T094500\r\nRRULE:FREQ=WEEKLY;BYDAY=WE;COUNT=25\r\n");
  for (int i = 0; i < 100; ++i) {
    body += vevent("UID:reminder-" + std::to_string(i) +
                   "@google.com\r\nSUMMARY:Reminder\r\nDTSTART:00010101T000000Z\r\n"
                   "RRULE:FREQ=SECONDLY;INTERVAL=86399;BYDAY=MO,TU,WE,TH,FR,SA;COUNT=999999999999\r\n");
  }
  body += vevent("UID:dinner@google.com\r\nSUMMARY:Dinner\r\nDTSTART:20240612T180000Z\r\n");
  const std::vector<std::string> events = render(import_ok(feed(body, "X-WR-TIMEZONE:Europe/Berlin\r\n")));
  EXPECT_EQ(events, (std::vector<std::string>{
                        "Standup | 2024-06-12 07:30 - 2024-06-12 07:45",
                        "Dinner | 2024-06-12 18:00 - 2024-06-12 18:00",
                        "Standup | 2024-06-19 07:30 - 2024-06-19 07:45",
                    }));
}

// A refused rule leaves its series its first occurrence, and the trace says so once per import,
// naming the series by the digest of its UID and never by anything of the feed's text.
TEST_F(FeedImport, RefusedRuleIsTracedOnceByItsDigest) {
  test_support::TraceCapture trace;
  const std::string uid = "secret-https://calendar.example.com/private/abc";
  const std::string series = vevent("UID:" + uid +
                                    "\r\nSUMMARY:Once\r\nDTSTART:20240611T090000Z\r\n"
                                    "RRULE:FREQ=DAILY;X-A=1;HTTPS://CALENDAR.EXAMPLE.COM=2\r\n");
  const std::string costly = vevent(
      "UID:costly\r\nSUMMARY:Far\r\nDTSTART:00010101T000000Z\r\n"
      "RRULE:FREQ=SECONDLY;INTERVAL=86399;BYDAY=MO,TU,WE,TH,FR,SA;COUNT=999999999999\r\n");
  EXPECT_EQ(render(import_ok(feed(series + series + costly))),
            (std::vector<std::string>{"Once | 2024-06-11 09:00 - 2024-06-11 09:00"}));
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{
                               "worker: google feed: series " + os::sha256_hex(uid).substr(0, 16) +
                                   " has its first occurrence only: invalid recurrence rule: unknown part",
                               "worker: google feed: series " + os::sha256_hex("costly").substr(0, 16) +
                                   " has its first occurrence only: more work than a series may take",
                           }));
}

// Where a line of an override cannot be read, or its start, the override is dropped and its
// occurrence stays as the series has it: it had kept its old time under the new title, or,
// without a RECURRENCE-ID to read, shown as a second event.
TEST_F(FeedImport, OverrideThatCannotBeReadIsDropped) {
  const std::string master =
      vevent("UID:w\r\nSUMMARY:Weekly\r\nDTSTART:20240612T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n");
  const std::vector<std::string> unchanged = {
      "Weekly | 2024-06-12 09:00 - 2024-06-12 09:00",
      "Weekly | 2024-06-19 09:00 - 2024-06-19 09:00",
      "Weekly | 2024-06-26 09:00 - 2024-06-26 09:00",
  };
  struct Case {
    const char* name;
    const char* recurrence_id;
    const char* start;
    const char* summary;
  };
  const Case cases[] = {
      {"StartLine", "RECURRENCE-ID:20240619T090000Z", "DTSTART;TZID=\"Europe/Berlin:20240619T170000", "SUMMARY:Moved"},
      {"StartValue", "RECURRENCE-ID:20240619T090000Z", "DTSTART:2024-06-19T15:00:00Z", "SUMMARY:Moved"},
      {"RecurrenceIdLine", "RECURRENCE-ID;VALUE=\"DATE-TIME:20240619T090000Z", "DTSTART:20240619T150000Z",
       "SUMMARY:Moved"},
      {"RecurrenceIdValue", "RECURRENCE-ID:2024-06-19T09:00:00Z", "DTSTART:20240619T150000Z", "SUMMARY:Moved"},
      {"SummaryLine", "RECURRENCE-ID:20240619T090000Z", "DTSTART:20240619T150000Z", "SUMMARY;LANGUAGE=\"en:Moved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string moved =
        vevent(std::string("UID:w\r\n") + c.recurrence_id + "\r\n" + c.start + "\r\n" + c.summary + "\r\n");
    EXPECT_EQ(render(import_ok(feed(master + moved))), unchanged);
    EXPECT_EQ(render(import_ok(feed(moved + master))), unchanged);
  }
  // The same override, readable, moves its occurrence.
  EXPECT_EQ(render(import_ok(feed(master + vevent("UID:w\r\nRECURRENCE-ID:20240619T090000Z\r\n"
                                                  "DTSTART:20240619T150000Z\r\nSUMMARY:Moved\r\n")))),
            (std::vector<std::string>{unchanged[0], "Moved | 2024-06-19 15:00 - 2024-06-19 15:00", unchanged[2]}));
}

// Each zone of the feed's own has a share of the work of its own: one that costs more than its
// share leaves the others theirs. The costly zone here had spent all the feed's work, and the
// ordinary one then read every time with its first offset, an hour off all summer.
TEST_F(FeedImport, CostlyZoneLeavesTheOthersTheirWork) {
  std::string costly = "BEGIN:VTIMEZONE\r\nTZID:Costly\r\n";
  for (int i = 0; i < 1000; ++i) {
    costly += "BEGIN:STANDARD\r\nDTSTART:16010101T0" + std::to_string(i % 10) +
              "0000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
              "RRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYDAY=MO,TU,WE,TH,FR,SA,SU\r\nEND:STANDARD\r\n";
  }
  costly += "END:VTIMEZONE\r\n";
  const std::string ordinary =
      "BEGIN:VTIMEZONE\r\nTZID:Ordinary\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
      "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
      "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  std::string body = costly + ordinary;
  for (int year = 1980; year < 2020; ++year) {
    body += vevent("UID:old-" + std::to_string(year) + "\r\nDTSTART;TZID=Costly:" + std::to_string(year) +
                   "0101T090000\r\n");
  }
  body += vevent(
      "UID:w\r\nSUMMARY:Weekly\r\nDTSTART;TZID=Ordinary:20200610T090000\r\nRRULE:FREQ=WEEKLY;UNTIL="
      "20240620T000000Z\r\n");
  EXPECT_EQ(render(import_ok(feed(body))), (std::vector<std::string>{
                                               "Weekly | 2024-06-12 07:00 - 2024-06-12 07:00",
                                               "Weekly | 2024-06-19 07:00 - 2024-06-19 07:00",
                                           }));
}

// A weekly rule with BYMONTH and BYSETPOS begun decades ago is counted up to the window by its
// months, not walked week by week: that had taken more work than a series may, and the series
// had lost its occurrences in the window (the ones python-dateutil finds).
TEST_F(FeedImport, WeeklySetPositionsCountedFromDecadesAgo) {
  const std::string text =
      feed(vevent("UID:a\r\nSUMMARY:A\r\nDTSTART:19600104T090000Z\r\n"
                  "RRULE:FREQ=WEEKLY;BYDAY=MO,FR;BYMONTH=1,4,7,10;BYSETPOS=1;COUNT=2000\r\n") +
           vevent("UID:b\r\nSUMMARY:B\r\nDTSTART:19500207T183000Z\r\n"
                  "RRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=TU,SU;BYMONTH=2,3,7,8;BYSETPOS=-1;COUNT=1500\r\n"));
  EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{
                                         "A | 2024-07-01 09:00 - 2024-07-01 09:00",
                                         "B | 2024-07-07 18:30 - 2024-07-07 18:30",
                                         "A | 2024-07-08 09:00 - 2024-07-08 09:00",
                                         "A | 2024-07-15 09:00 - 2024-07-15 09:00",
                                         "A | 2024-07-22 09:00 - 2024-07-22 09:00",
                                         "B | 2024-07-28 18:30 - 2024-07-28 18:30",
                                         "A | 2024-07-29 09:00 - 2024-07-29 09:00",
                                     }));
}

// 02:30 does not exist in Berlin on 2024-03-31; the override must still find the occurrence the
// expander made for that day.
TEST_F(FeedImport, OverrideOfAnOccurrenceInTheSkippedHourReplacesIt) {
  const std::string text = feed(
      vevent("UID:g\r\nSUMMARY:Daily\r\nDTSTART;TZID=Europe/Berlin:20240324T023000\r\nRRULE:FREQ=DAILY;COUNT=10\r\n") +
      vevent("UID:g\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240331T023000\r\n"
             "DTSTART;TZID=Europe/Berlin:20240331T120000\r\nSUMMARY:Moved\r\n"));
  constexpr std::uint64_t kMarch25Noon = 1711368000000;  // 2024-03-25 12:00:00 UTC
  Result<std::vector<CalendarEvent>> events = import_calendar_feed(text, CalendarSource::google, kMarch25Noon);
  ASSERT_TRUE(events.ok()) << events.error().text;
  std::vector<std::string> on_march_31;
  for (const std::string& line : render(*events)) {
    if (line.find("2024-03-31") != std::string::npos) on_march_31.push_back(line);
  }
  EXPECT_EQ(on_march_31, (std::vector<std::string>{"Moved | 2024-03-31 10:00 - 2024-03-31 10:00"}));
  EXPECT_EQ(events->size(), 9u);  // 25 March to 2 April
}

TEST_F(FeedImport, OverrideWithoutMasterStandsForItself) {
  const std::string text =
      feed(vevent("UID:orphan\r\nRECURRENCE-ID:20240612T090000Z\r\nDTSTART:20240612T090000Z\r\nSUMMARY:Lonely\r\n"));
  EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{"Lonely | 2024-06-12 09:00 - 2024-06-12 09:00"}));
}

TEST_F(FeedImport, SummaryOnlyOverrideWithoutStartKeepsTheTimes) {
  const std::string text =
      feed(vevent("UID:s\r\nSUMMARY:Run\r\nDTSTART:20240611T050000Z\r\nDTEND:20240611T060000Z\r\nRRULE:FREQ=DAILY;"
                  "COUNT=2\r\n") +
           vevent("UID:s\r\nRECURRENCE-ID:20240612T050000Z\r\nSUMMARY:Long run\r\nLAST-MODIFIED:20240601T000000Z\r\n"));
  const std::vector<CalendarEvent> events = import_ok(text);
  EXPECT_EQ(render(events), (std::vector<std::string>{"Run | 2024-06-11 05:00 - 2024-06-11 06:00",
                                                      "Long run | 2024-06-12 05:00 - 2024-06-12 06:00"}));
  EXPECT_EQ(events[1].updated_at_ms, 1717200000000u);
}

// Times before 1970 are real instants: a series begun then keeps the length DTEND gives it.
TEST_F(FeedImport, SeriesBegunBefore1970KeepsItsLength) {
  const std::string text =
      feed(vevent("UID:old\r\nSUMMARY:Anniversary\r\nDTSTART:19690611T090000Z\r\nDTEND:19690611T103000Z\r\n"
                  "RRULE:FREQ=YEARLY\r\n"));
  EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{"Anniversary | 2024-06-11 09:00 - 2024-06-11 10:30"}));
}

// SEQUENCE is a decimal number, leading zeros and all.
TEST_F(FeedImport, SequenceWithLeadingZerosStillCounts) {
  const std::string text =
      feed(vevent("UID:q\r\nSUMMARY:Daily\r\nDTSTART:20240611T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\n") +
           vevent("UID:q\r\nRECURRENCE-ID:20240612T090000Z\r\nSEQUENCE:000000000002\r\nSUMMARY:Second edit\r\n") +
           vevent("UID:q\r\nRECURRENCE-ID:20240612T090000Z\r\nSEQUENCE:+1\r\nSUMMARY:First edit\r\n"));
  EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{"Daily | 2024-06-11 09:00 - 2024-06-11 09:00",
                                                               "Second edit | 2024-06-12 09:00 - 2024-06-12 09:00"}));
}

TEST_F(FeedImport, SameUidTwiceKeepsOnlyTheFirstOfEqualStarts) {
  const std::string same = vevent("UID:d\r\nSUMMARY:One\r\nDTSTART:20240612T090000Z\r\n") +
                           vevent("UID:d\r\nSUMMARY:Two\r\nDTSTART:20240612T090000Z\r\n");
  EXPECT_EQ(render(import_ok(feed(same))), (std::vector<std::string>{"One | 2024-06-12 09:00 - 2024-06-12 09:00"}));
  const std::string apart = vevent("UID:d\r\nSUMMARY:One\r\nDTSTART:20240612T090000Z\r\n") +
                            vevent("UID:d\r\nSUMMARY:Two\r\nDTSTART:20240612T100000Z\r\n");
  EXPECT_EQ(import_ok(feed(apart)).size(), 2u);
}

TEST_F(FeedImport, CapsAndFailures) {
  EXPECT_EQ(import_error(std::string(kMaxFeedBytes + 1, ' ')), "Calendar feed exceeded 8 MB.");
  EXPECT_EQ(import_error("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n"),
            "Could not parse calendar feed: BEGIN:VEVENT without END (line 2)");
  EXPECT_EQ(import_error("\xEF\xBB\xBF"), "Could not parse calendar feed: no BEGIN:VCALENDAR found (line 1)");
  EXPECT_EQ(import_error(feed(vevent("UID:m\r\nDTSTART:20240610T000000Z\r\nRRULE:FREQ=MINUTELY\r\n"))),
            "Calendar feed expands beyond the maximum of 10000 upcoming events.");
  // Two series of 5000 occurrences each fill the limit exactly; one more event is too many.
  const std::string two_series =
      vevent("UID:a\r\nDTSTART:20240610T000000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=10;COUNT=5000\r\n") +
      vevent("UID:b\r\nDTSTART:20240610T000500Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=10;COUNT=5000\r\n");
  EXPECT_EQ(import_ok(feed(two_series)).size(), kMaxImportedEvents);
  EXPECT_EQ(import_error(feed(two_series + vevent("UID:c\r\nDTSTART:20240701T000000Z\r\n"))),
            "Calendar feed expands beyond the maximum of 10000 upcoming events.");
}

// Broken structure and bytes that are not text in a line the import reads still fail the feed;
// a line that cannot be read is skipped whatever it holds, and so is a line the import passes
// over.
TEST_F(FeedImport, BrokenStructureAndBytesThatAreNotTextStillFail) {
  struct Case {
    std::string body;
    const char* error;
  };
  const Case cases[] = {
      {vevent("UID:a\r\nBEGIN:VALARM\r\nEND:VTODO\r\n"), "END:VTODO does not close BEGIN:VALARM (line 6)"},
      {vevent("UID:a\r\nSUMMARY:a\x00"s
              "b\r\n"),
       "bytes that are not text (line 5)"},
      {vevent("UID:a\r\nSUMMARY:caf\xe9\r\n"), "bytes that are not text (line 5)"},
      {vevent("UID:a\r\nDTSTART:2024\r\n 0611T090000Z\xc3\r\n"), "bytes that are not text (line 5)"},
      {vevent("UID:a\r\n") + "END:VCALENDAR\r\n" + vevent("UID:b\r\n"), "expected BEGIN:VCALENDAR (line 7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(import_error(feed(c.body)), std::string("Could not parse calendar feed: ") + c.error);
  }
  // A fold that lost its blank, with a vertical tab in the continuation; control characters in
  // lines that cannot be read; NUL and bytes that are not UTF-8 in lines the import passes over.
  const std::string skipped[] = {
      "DESCRIPTION:first part\r\n\x0bsecond part\r\n",
      "X-NOTE;\x01=x:y\r\n",
      "X-NOTE;LANG=\"e\x02\r\n n:x\r\n",
      "SUM\x01MARY:x\r\n",
      "DESCRIPTION:a\x00"s
      "b caf\xe9\r\n",
  };
  for (const std::string& line : skipped) {
    SCOPED_TRACE(line);
    const std::string text = feed(vevent("UID:a\r\nSUMMARY:Kept\r\n" + line + "DTSTART:20240611T090000Z\r\n"));
    EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{"Kept | 2024-06-11 09:00 - 2024-06-11 09:00"}));
  }
}

// A folded line the import does not read is passed over whole, and the lines after it are read
// as ever; a folded line it reads is unfolded.
TEST_F(FeedImport, FoldedLinesAroundTheOnesItReads) {
  const std::string text =
      feed(vevent("UID:a\r\nDESCRIPTION:a long\r\n text\r\n  with DTSTART:20240620T090000Z\r\n"
                  "SUMMARY:Fol\r\n ded\r\nDTSTART:2024061\r\n 1T090000Z\r\n"
                  "X-A:1\r\n 2\r\nDURATION:PT1H\r\n"));
  EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{"Folded | 2024-06-11 09:00 - 2024-06-11 10:00"}));
}

// Only a calendar's own VEVENTs count, each with its own first line of a name (the floating
// start is read in the first X-WR-TIMEZONE): lines of the components nested in it are not its
// lines, and a VEVENT nested in another component is none.
TEST_F(FeedImport, OnlyAnEventsOwnFirstLinesCount) {
  const std::string text =
      feed(vevent("UID:a\r\nSUMMARY:Daily\r\nSUMMARY:Second summary\r\nDTSTART:20240610T090000\r\n"
                  "DTSTART:20240611T090000Z\r\nRRULE:FREQ=DAILY;COUNT=4\r\nEXDATE:20240611T090000Z\r\n"
                  "BEGIN:VALARM\r\nSUMMARY:Alarm\r\nEXDATE:20240612T090000Z\r\nDTSTART:20240601T090000Z\r\n"
                  "BEGIN:VEVENT\r\nUID:inner\r\nDTSTART:20240615T090000Z\r\nEND:VEVENT\r\nEND:VALARM\r\n"
                  "EXDATE;VALUE=DATE:20240613\r\n") +
               "BEGIN:VTODO\r\n" + vevent("UID:todo\r\nDTSTART:20240615T090000Z\r\n") + "END:VTODO\r\n",
           "X-WR-TIMEZONE:UTC\r\nX-WR-TIMEZONE:Asia/Tokyo\r\n");
  EXPECT_EQ(render(import_ok(text)), (std::vector<std::string>{"Daily | 2024-06-10 09:00 - 2024-06-10 09:00",
                                                               "Daily | 2024-06-12 09:00 - 2024-06-12 09:00"}));
}

// Only occurrences whose day lies in the window count toward the limit: the minutes of the day
// before it (whose midnight is before the window) and of the day after it do not.
TEST_F(FeedImport, AllDayLimitCountsOnlyDaysInTheWindow) {
  const std::string text =
      feed(vevent("UID:m\r\nSUMMARY:Minutes\r\nDTSTART;VALUE=DATE:20240609\r\nRRULE:FREQ=MINUTELY;COUNT=11000\r\n"));
  const std::vector<CalendarEvent> events = import_ok(text);
  ASSERT_EQ(events.size(), 7u);  // 10 to 16 June; 9560 occurrences before the repeats are dropped
  EXPECT_EQ(render(events).front(), "Minutes | 2024-06-09 23:00 - 2024-06-10 23:00 | all day, alarm 2024-06-10 08:00");
  // The last day of the window: from 9 August on, each minute of the day itself counts.
  const std::string at_end =
      feed(vevent("UID:e\r\nSUMMARY:Late\r\nDTSTART;VALUE=DATE:20240809\r\nRRULE:FREQ=SECONDLY;INTERVAL=9\r\n"));
  EXPECT_EQ(render(import_ok(at_end)),
            (std::vector<std::string>{"Late | 2024-08-08 23:00 - 2024-08-09 23:00 | all day, alarm 2024-08-09 08:00"}));
}

// Instants after the window's end are not in the set, though their day's midnight is: 164 a day
// from 13:00 UTC on, so 10 June to 8 August give 9840 and 9 August none.
TEST_F(FeedImport, AllDayLimitIgnoresInstantsAfterTheWindow) {
  const std::string text =
      feed(vevent("UID:h\r\nSUMMARY:Afternoons\r\nDTSTART;VALUE=DATE:20240610\r\n"
                  "RRULE:FREQ=HOURLY;BYHOUR=13,14,15,16;BYMINUTE=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,"
                  "21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40\r\n"),
           "X-WR-TIMEZONE:UTC\r\n");
  const std::vector<CalendarEvent> events = import_ok(text);
  ASSERT_EQ(events.size(), 60u);
  EXPECT_EQ(render(events).back(),
            "Afternoons | 2024-08-08 00:00 - 2024-08-09 00:00 | all day, alarm 2024-08-08 09:00");
}

// A later master with the same UID replaces the whole entry: a moved instance takes its length
// from the timed master that came last, not the three days of the all-day one before it.
TEST_F(FeedImport, LaterMasterReplacesTheEarlierLength) {
  const std::string text =
      feed(vevent("UID:s\r\nSUMMARY:First\r\nDTSTART;VALUE=DATE:20240612\r\nDTEND;VALUE=DATE:20240615\r\n") +
               vevent("UID:s\r\nSUMMARY:Second\r\nDTSTART:20240612T090000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n") +
               vevent("UID:s\r\nSUMMARY:Moved\r\nRECURRENCE-ID:20240613T090000Z\r\nDTSTART;VALUE=DATE:20240620\r\n"),
           "X-WR-TIMEZONE:UTC\r\n");
  const std::vector<CalendarEvent> events = import_ok(text);
  const CalendarEvent* moved = find(events, "Moved");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(render({*moved}).front(), "Moved | 2024-06-20 00:00 - 2024-06-21 00:00 | all day, alarm 2024-06-20 09:00");
}

// A clock at the end of time leaves nothing in reach, and no arithmetic overflows on the way.
TEST_F(FeedImport, ClockAtTheEndOfTimeImportsNothing) {
  const std::string text = feed(vevent("UID:a\r\nDTSTART;VALUE=DATE:20240609\r\nRRULE:FREQ=YEARLY\r\n") +
                                vevent("UID:t\r\nDTSTART:20240609T100000Z\r\nRRULE:FREQ=YEARLY\r\n"));
  Result<std::vector<CalendarEvent>> events = import_calendar_feed(text, CalendarSource::google, UINT64_MAX);
  ASSERT_TRUE(events.ok()) << events.error().text;
  EXPECT_TRUE(events->empty());
}

TEST_F(FeedImport, AtMost2500Events) {
  auto events = [](int n) {
    std::string body;
    for (int i = 0; i < n; ++i) {
      body += vevent("UID:e" + std::to_string(i) + "\r\nDTSTART:20240612T090000Z\r\n");
    }
    return feed(body);
  };
  EXPECT_EQ(import_ok(events(2500)).size(), 2500u);
  EXPECT_EQ(import_error(events(2501)), "Calendar feed contains too many events (maximum 2500).");
}

TEST(EventTitle, Normalizes) {
  const std::pair<std::string, std::string> cases[] = {
      {"  Team \t\r\n meeting  ", "Team meeting"},
      {"   ", "Untitled event"},
      {"", "Untitled event"},
      {std::string("a\0b", 3), "a b"},
      {"x\xC2\x85y\xE2\x80\x83z\x7F!", "x y z !"},
      {std::string(200, 'w'), std::string(120, 'w')},
      {std::string(119, 'w') + " \xC3\xA9\xC3\xA9", std::string(119, 'w') + " \xC3\xA9"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(normalize_event_title(in), want) << in;
}

TEST(EventId, HashesSourceUidAndInstant) {
  EXPECT_EQ(event_id(CalendarSource::google, "yoga@google.com", 1717999200000),
            "ical-e8690a652d8de5b25024110a105fa0fbb5f93a26a179a460b5601f1aaebee084");
  EXPECT_EQ(event_id(CalendarSource::outlook, "u", -1),
            "ical-0b7aead7c97c8c14011e9f5a4d10408b3bb302c0f602014532f600c91810da15");
}

}  // namespace
}  // namespace velmot::calendar::ical

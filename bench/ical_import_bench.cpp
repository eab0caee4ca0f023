// The import of a large feed (2500 VEVENTs, 40% of them series, close to 10000 occurrences in
// the window, close to 8 MiB) against libical parsing the same text and expanding the same
// recurrence sets over the same window; the same for a feed of that size made mostly of long
// folded descriptions, and for one as Outlook publishes it; and the import of each feed of the
// adversarial corpus.
//
// Besides the benchmarks, for scripts/bench to time whole processes:
//   ical_import_bench --write-feeds DIR   writes bench.ics, descriptions.ics, outlook.ics,
//                                         adversarial-NAME.ics and large-NAME.ics into DIR
//   ical_import_bench --libical FILE      parses and expands FILE with libical, once
#include <libical/ical.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/ical/ical_import.h"
#include "calendar/zones/civil_time.h"
#include "calendar/zones/time_zone.h"
#include "os/os.h"
#include "test_support/adversarial_feeds.h"
#include "test_support/large_feeds.h"

namespace {

using namespace velmot;

// 10 June is day 161 in date_2024's count, so the generators place events in the window by drawing
// days from 161 or 162 upwards. Both the import and libical's window are measured from this
// instant, never from the real clock.
constexpr std::uint64_t kNowMs = 1718020800000;  // 2024-06-10 12:00:00 UTC
// Shared out evenly over the events: 8,000,000 / 2500 gives each VEVENT of make_feed and
// make_description_feed 3200 bytes. make_outlook_feed has its own total.
constexpr std::size_t kTargetBytes = 8'000'000;
constexpr int kEvents = 2500;

// A small fixed-seed generator. Each feed builder starts a fresh one, so every run of the program
// builds the same bytes. Adding, removing or reordering a draw changes everything drawn after it
// in that feed, and timings from before and after then no longer measure the same text.
class Lcg {
 public:
  unsigned next(unsigned n) {
    // Unsigned arithmetic wraps at 64 bits, which is the modulus the generator relies on.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of a generator with a power-of-two modulus repeat after short periods, so the
    // upper 31 bits are used. The result lies in 0 to n - 1, and `n` must not be zero.
    return static_cast<unsigned>((state_ >> 33) % n);
  }

 private:
  std::uint64_t state_ = 42;
};

// Always two digits, as iCalendar dates and times need: 7 gives "07". Higher places are dropped,
// so 123 gives "23"; callers keep their values below 100.
std::string two(unsigned v) {
  return std::string(1, static_cast<char>('0' + v / 10 % 10)) + static_cast<char>('0' + v % 10);
}

// A date in 2024 as YYYYMMDD, `day` counted from 1 January.
std::string date_2024(unsigned day) {
  // February has 29 days, as 2024 is a leap year. `day` must stay below 366, or the loop would run
  // past the table; the largest day drawn in the feeds is 221, which is 9 August.
  static constexpr unsigned kMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned m = 0;
  while (day >= kMonth[m]) day -= kMonth[m++];
  // Month and day are both zero-based here, hence the two additions. Day 161 loses 31, 29, 31, 30
  // and 31, leaving m = 5 and day = 9, which gives "20240610".
  return "2024" + two(m + 1) + two(day + 1);
}

// Folded at 75 octets, as feeds write long text.
void append_folded(std::string& out, const std::string& line) {
  std::size_t pos = 0;
  out.append(line, 0, 75);
  // A continuation line starts with a space that counts towards its 75 octets, so it carries only
  // 74 of the text: a line of 200 bytes is split into 75, 74 and 51. The cut counts bytes, so it
  // can fall inside a two-byte UTF-8 letter, and a reader has to join the lines before decoding
  // them.
  for (pos = 75; pos < line.size(); pos += 74) {
    out += "\r\n ";
    out.append(line, pos, 74);
  }
  out += "\r\n";
}

// Writes kEvents VEVENTs whose place in each block of 25 decides their kind, then pads each with a
// folded description to about the same size. Parsing cost thus comes from the text and expansion
// cost from the rules, both in a fixed mix.
std::string make_feed() {
  static const char* const kZones[] = {"Europe/Berlin", "America/New_York", "Europe/London", "Asia/Tokyo"};
  static const char* const kDays[] = {"MO", "TU", "WE", "TH", "FR"};
  Lcg rng;
  std::string feed = "BEGIN:VCALENDAR\r\nPRODID:-//Bench//EN\r\nVERSION:2.0\r\nX-WR-TIMEZONE:Europe/Berlin\r\n";
  const std::size_t per_event = kTargetBytes / kEvents;
  for (int i = 0; i < kEvents; ++i) {
    // Where this VEVENT starts in the feed; the padding below measures from here how many bytes
    // the event has used.
    const std::size_t begin = feed.size();
    const std::string uid = "bench-" + std::to_string(i) + "@example.com";
    const char* zone = kZones[rng.next(4)];
    const std::string time = "T" + two(7 + rng.next(11)) + two(rng.next(4) * 15) + "00";
    feed += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240601T000000Z\r\nLAST-MODIFIED:20240520T101010Z\r\n";
    feed += "SUMMARY:Meeting number " + std::to_string(i) + " about the quarterly plan\r\n";
    // In each block of 25, kinds 0 to 9 are series, 10 is a moved instance and 11 to 24 are single
    // events. Over 2500 events that makes 1000 series, 100 moved instances and 1400 singles.
    const int kind = i % 25;  // 10 of 25 are series
    if (kind < 4) {           // weekly on one day, begun months ago
      feed += std::string("DTSTART;TZID=") + zone + ":" + date_2024(rng.next(120)) + time + "\r\n";
      feed += std::string("RRULE:FREQ=WEEKLY;BYDAY=") + kDays[rng.next(5)] + "\r\n";
      // The exception has the zone and time of DTSTART, since it must name an occurrence's exact
      // start to remove it. Its day is drawn freely from 19 June to 18 July, so it removes
      // something only when it happens to fall on the rule's weekday.
      feed += std::string("EXDATE;TZID=") + zone + ":" + date_2024(170 + rng.next(30)) + time + "\r\n";
    } else if (kind < 6) {  // every other week on two days
      feed += std::string("DTSTART;TZID=") + zone + ":" + date_2024(rng.next(150)) + time + "\r\n";
      // The two days are drawn independently, so a rule can name the same day twice, as in
      // BYDAY=MO,MO.
      feed +=
          std::string("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=") + kDays[rng.next(5)] + "," + kDays[rng.next(5)] + "\r\n";
    } else if (kind < 8) {  // monthly on a weekday
      feed += std::string("DTSTART;TZID=") + zone + ":" + date_2024(rng.next(100)) + time + "\r\n";
      // Two occurrences a month: in June 2024 the second Tuesday is the 11th and the last Friday
      // the 28th.
      feed += "RRULE:FREQ=MONTHLY;BYDAY=2TU,-1FR\r\n";
    } else if (kind < 9) {  // every third day with a COUNT, begun last year
      feed += "DTSTART:2023" + two(1 + rng.next(12)) + two(1 + rng.next(28)) + time + "Z\r\n";
      // COUNT runs from DTSTART, not from the window, so the occurrences before the window matter.
      // 150 of them at three-day steps span 447 days: a series begun on 1 January 2023 with that
      // count ends on 23 March 2024 and adds nothing to the window.
      feed += "RRULE:FREQ=DAILY;INTERVAL=3;COUNT=" + std::to_string(150 + rng.next(100)) + "\r\n";
    } else if (kind < 10) {  // all-day yearly
      // Starts between 1950 and 1999, in June, July or August, so that many of the anniversaries
      // fall in or near the window. Days stop at 28, as in the daily series, to be valid in every
      // month.
      feed += "DTSTART;VALUE=DATE:19" + two(50 + rng.next(50)) + two(6 + rng.next(3)) + two(1 + rng.next(28)) + "\r\n";
      feed += "RRULE:FREQ=YEARLY\r\n";
    } else if (kind < 11) {  // a moved instance of the weekly series above
      // `kind` is 10 here, so this is the first event of the same block, a weekly series: event 35
      // belongs to event 25.
      const int master = i - kind;
      feed += "RECURRENCE-ID;TZID=Europe/Berlin:" + date_2024(180 + rng.next(20)) + time + "\r\n";
      feed += std::string("DTSTART;TZID=") + zone + ":" + date_2024(162 + rng.next(60)) + time + "\r\n";
      // An instance is tied to its series by having the same UID, so the one already written is
      // swapped for the series' own. The search finds this event's UID because no earlier event
      // has used it, and the "@" keeps bench-3 from matching bench-35. It must come before the
      // padding, which counts the final length.
      feed.replace(feed.find("UID:" + uid), 4 + uid.size(), "UID:bench-" + std::to_string(master) + "@example.com");
    } else {  // single events in the window
      feed += std::string("DTSTART;TZID=") + zone + ":" + date_2024(161 + rng.next(60)) + time + "\r\n";
    }
    feed += "DURATION:PT" + std::to_string(30 + rng.next(4) * 15) + "M\r\n";
    feed += "ATTENDEE;CN=\"Person " + std::to_string(i) + "\";ROLE=REQ-PARTICIPANT;RSVP=TRUE:mailto:p" +
            std::to_string(i) + "@example.com\r\n";
    std::string description = "DESCRIPTION:";
    // The 16 bytes held back cover the line end of the description and the END:VEVENT line. The
    // fold marks are not counted: they add 3 bytes for every 74, about 4% on top of the target.
    while (feed.size() - begin + description.size() + 16 < per_event) {
      description += "Agenda\\, notes and the links to the documents we will go through together. ";
    }
    // The loop has reached or passed the wanted length, so this only trims. The subtraction is
    // unsigned: the lines before the description must stay below 3184 bytes, or it would wrap to a
    // huge size.
    description.resize(per_event - (feed.size() - begin) - 16);
    append_folded(feed, description);
    feed += "END:VEVENT\r\n";
  }
  feed += "END:VCALENDAR\r\n";
  return feed;
}

// A date `days_back` days before 10 June 2024 (the benchmark's now), as YYYYMMDD.
std::string days_before_now(unsigned days_back) {
  // Going through day numbers takes care of month and year ends: 30 days back gives 20240511.
  const velmot::calendar::zones::CivilDate d =
      velmot::calendar::zones::civil_from_days(velmot::calendar::zones::days_from_civil({2024, 6, 10}) - days_back);
  return std::to_string(d.year) + two(static_cast<unsigned>(d.month)) + two(static_cast<unsigned>(d.day));
}

// The description of an online meeting invitation as Outlook writes it: escaped line breaks,
// links, a few letters outside ASCII, folded at 75 octets; about `bytes` long.
std::string invitation_description(Lcg& rng, int i, std::size_t bytes) {
  static const char* const kParagraphs[] = {
      "Hello all\\,\\n\\nplease find the agenda for our next session below. We go through the open items "
      "of the r\xc3\xa9sum\xc3\xa9 first\\, then the plans for M\xc3\xbcnchen and Z\xc3\xbcrich.\\n\\n",
      "________________________________________________________________________________\\n",
      "Online meeting\\nJoin on your computer\\, mobile app or room device\\n"
      "Click here to join the meeting<https://teams.example.com/l/meetup-join/19%3ameeting_",
      "Meeting ID: 123 456 789 0\\nPasscode: aBc123\\nDownload the app | Join on the web\\n"
      "Or call in (audio only)\\n+49 69 1234 5678\\,\\,12345678#   Germany\\, Frankfurt\\n",
      "Learn More<https://aka.example.com/JoinTeamsMeeting> | Meeting options<https://teams.example.com/"
      "meetingOptions/?organizerId=0a1b2c3d&tenantId=4e5f6a7b&threadId=19_meeting_",
      "\\n- Status of the quarterly numbers\\n- Hiring\\; two open positions\\n- Any other business\\n",
  };
  std::string out = "DESCRIPTION;LANGUAGE=en-US:";
  // Adds whole paragraphs at random until the length is reached or passed; the cut to size
  // follows.
  while (out.size() < bytes) {
    out += kParagraphs[rng.next(6)];
    // Two of the paragraphs stop inside a link, at an underscore. The event's number and the rest
    // of the link close it, so that the links differ between events: event 7 gets
    // "meeting_7&messageId=0>". A new paragraph that ends in an underscore would get this tail
    // too.
    if (out.back() == '_') out += std::to_string(i) + "&messageId=0>\\n";
  }
  out.resize(bytes);
  // A cut inside a two-byte letter or an escape would leave a line no writer makes.
  while (!out.empty() && (static_cast<unsigned char>(out.back()) >= 0x80 || out.back() == '\\')) out.pop_back();
  // Can be a few bytes shorter than asked, since a letter outside ASCII at the cut is dropped
  // whole.
  return out;
}

// The same number of VEVENTs and about the same size as make_feed, most of the bytes in long
// folded descriptions, and the series begun one month to two years before now.
std::string make_description_feed() {
  static const char* const kZones[] = {"Europe/Berlin", "America/New_York", "Europe/London", "Asia/Tokyo"};
  static const char* const kDays[] = {"MO", "TU", "WE", "TH", "FR"};
  Lcg rng;
  std::string feed =
      "BEGIN:VCALENDAR\r\nPRODID:-//Bench//Descriptions//EN\r\nVERSION:2.0\r\nX-WR-TIMEZONE:Europe/Berlin\r\n";
  const std::size_t per_event = kTargetBytes / kEvents;
  for (int i = 0; i < kEvents; ++i) {
    const std::size_t begin = feed.size();
    const std::string uid = "descriptions-" + std::to_string(i) + "@example.com";
    const char* zone = kZones[rng.next(4)];
    const std::string time = "T" + two(7 + rng.next(11)) + two(rng.next(4) * 15) + "00";
    // From 11 May 2024 back to 12 June 2022. It is drawn for every event, also for the kinds that
    // do not use it, so the number of draws up to here does not depend on the kind.
    const std::string begun = days_before_now(30 + rng.next(700));
    feed += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240601T000000Z\r\nLAST-MODIFIED:20240520T101010Z\r\n";
    feed += "SUMMARY;LANGUAGE=en-US:Planning session " + std::to_string(i) + "\r\n";
    const int kind = i % 25;  // 10 of 25 are series
    if (kind < 4) {
      feed += std::string("DTSTART;TZID=") + zone + ":" + begun + time + "\r\n";
      feed += std::string("RRULE:FREQ=WEEKLY;BYDAY=") + kDays[rng.next(5)] + "\r\n";
      feed += std::string("EXDATE;TZID=") + zone + ":" + date_2024(170 + rng.next(30)) + time + "\r\n";
    } else if (kind < 6) {
      feed += std::string("DTSTART;TZID=") + zone + ":" + begun + time + "\r\n";
      feed +=
          std::string("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=") + kDays[rng.next(5)] + "," + kDays[rng.next(5)] + "\r\n";
    } else if (kind < 8) {
      feed += std::string("DTSTART;TZID=") + zone + ":" + begun + time + "\r\n";
      feed += "RRULE:FREQ=MONTHLY;BYDAY=2TU,-1FR\r\n";
    } else if (kind < 9) {
      feed += "DTSTART:" + begun + time + "Z\r\n";
      // Some of these have ended before now: begun 700 days ago with COUNT=150, a series spans 447
      // days and ran out 253 days ago.
      feed += "RRULE:FREQ=DAILY;INTERVAL=3;COUNT=" + std::to_string(150 + rng.next(100)) + "\r\n";
    } else if (kind < 10) {
      feed += "DTSTART;VALUE=DATE:" + begun + "\r\n";
      // Adds an occurrence only if the anniversary of `begun` falls in the window.
      feed += "RRULE:FREQ=YEARLY\r\n";
    } else if (kind < 11) {
      const int master = i - kind;
      feed += "RECURRENCE-ID;TZID=Europe/Berlin:" + date_2024(180 + rng.next(20)) + time + "\r\n";
      feed += std::string("DTSTART;TZID=") + zone + ":" + date_2024(162 + rng.next(60)) + time + "\r\n";
      // As in make_feed, the UID is replaced by that of the block's first event, before the size
      // is measured.
      feed.replace(feed.find("UID:" + uid), 4 + uid.size(),
                   "UID:descriptions-" + std::to_string(master) + "@example.com");
    } else {
      feed += std::string("DTSTART;TZID=") + zone + ":" + date_2024(161 + rng.next(60)) + time + "\r\n";
    }
    feed += "DURATION:PT" + std::to_string(30 + rng.next(4) * 15) + "M\r\n";
    feed += "ORGANIZER;CN=\"Organiser " + std::to_string(i % 17) + "\":mailto:o" + std::to_string(i % 17) +
            "@example.com\r\n";
    // The bytes written so far, plus room for the line end of the description and END:VEVENT.
    const std::size_t used = feed.size() - begin + 16;
    // Comparing with `used + 64` avoids an unsigned subtraction that could wrap, and leaves every
    // event a description of about 64 bytes or more however long its other lines are.
    append_folded(feed, invitation_description(rng, i, per_event > used + 64 ? per_event - used : 64));
    feed += "END:VEVENT\r\n";
  }
  feed += "END:VCALENDAR\r\n";
  return feed;
}

// A feed as Outlook publishes one: its VTIMEZONEs and TZIDs quoted Windows names, each VEVENT
// with the lines Outlook writes beside the long folded description of an online meeting, 40 %
// of them weekly or monthly series begun 1 to 23 months ago, about 7 MB and 7000 occurrences in
// the window.
std::string make_outlook_feed() {
  static const char* const kZones[] = {"W. Europe Standard Time", "Pacific Standard Time", "GMT Standard Time",
                                       "Eastern Standard Time"};
  // Six entries for each zone, in the order of kZones: offset before, offset after and rule day
  // for STANDARD, then the same for DAYLIGHT. The rule day carries its BYMONTH along, as it is
  // pasted straight after "BYDAY=". A zone added to one table needs its row in the other.
  static const char* const kZoneRules[] = {
      "+0200", "+0100", "-1SU;BYMONTH=10", "+0100", "+0200", "-1SU;BYMONTH=3",  // W. Europe
      "-0700", "-0800", "1SU;BYMONTH=11",  "-0800", "-0700", "2SU;BYMONTH=3",   // Pacific
      "+0100", "+0000", "-1SU;BYMONTH=10", "+0000", "+0100", "-1SU;BYMONTH=3",  // GMT
      "-0400", "-0500", "1SU;BYMONTH=11",  "-0500", "-0400", "2SU;BYMONTH=3",   // Eastern
  };
  static const char* const kDays[] = {"MO", "TU", "WE", "TH", "FR"};
  Lcg rng;
  std::string feed =
      "BEGIN:VCALENDAR\r\nMETHOD:PUBLISH\r\nPRODID:Microsoft Exchange Server 2010\r\nVERSION:2.0\r\n"
      "X-WR-CALNAME:Calendar\r\n";
  for (int z = 0; z < 4; ++z) {
    // The row of zone `z`: for Pacific, z = 1, it starts at entry 6, so standard time goes from
    // -0700 to -0800 on the first Sunday of November.
    const char* const* r = kZoneRules + z * 6;
    feed += std::string("BEGIN:VTIMEZONE\r\nTZID:") + kZones[z] + "\r\nBEGIN:STANDARD\r\nDTSTART:16010101T020000\r\n" +
            "TZOFFSETFROM:" + r[0] + "\r\nTZOFFSETTO:" + r[1] + "\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=" + r[2] +
            "\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:" + r[3] +
            "\r\nTZOFFSETTO:" + r[4] + "\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=" + r[5] +
            "\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  }
  constexpr std::size_t kOutlookBytes = 7'600'000;
  // 7,600,000 / 2500 gives 3040 bytes for each VEVENT.
  const std::size_t per_event = kOutlookBytes / kEvents;
  for (int i = 0; i < kEvents; ++i) {
    // Quoted here because it is used as a TZID parameter, while the VTIMEZONE above has the bare
    // name as a property value. The quotes are not part of the name, so an importer has to strip
    // them to find the zone.
    const std::string zone = std::string("\"") + kZones[rng.next(4)] + "\"";
    const std::string time = "T" + two(8 + rng.next(9)) + two(rng.next(2) * 30) + "00";
    const std::string end_time = time.substr(0, 3) + two(rng.next(2) * 30 + 15) + "00";
    const int kind = i % 10;  // 4 of 10 are series
    // Series begin 30 to 699 days back; single events lie 0 to 59 days back, from 12 April to 10
    // June, so most of these are over before now.
    std::string start_date = kind < 4 ? days_before_now(30 + rng.next(670)) : days_before_now(rng.next(60));
    // About four in ten of the single events are moved to between 11 June and 9 August. The draw
    // is made only for single events, because the test on `kind` comes first.
    if (kind >= 4 && rng.next(10) < 4) start_date = date_2024(162 + rng.next(60));  // some in the window
    std::string lines;
    if (kind < 2) {
      lines += std::string("RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=") + kDays[rng.next(5)] + ";WKST=SU\r\n";
      lines += "EXDATE;TZID=" + zone + ":" + date_2024(170 + rng.next(30)) + time + "\r\n";
    } else if (kind < 3) {
      lines += std::string("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=") + kDays[rng.next(5)] + "," + kDays[rng.next(5)] +
               ";WKST=SU\r\n";
    } else if (kind < 4) {
      lines += "RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=" + std::string(rng.next(2) ? "2TU" : "-1FR") + "\r\n";
    }
    std::string head = "BEGIN:VEVENT\r\n";
    // The lines after the description are built first, so that their length is known when the
    // description is sized. The rule lines stand before UID and DTSTART, which is allowed:
    // properties in a VEVENT have no fixed order.
    std::string tail = lines + "UID:040000008200E00074C5B7101A82E00800000000" + std::to_string(100000 + i) +
                       "\r\nSUMMARY;LANGUAGE=en-US:Project review " + std::to_string(i) + "\r\nDTSTART;TZID=" + zone +
                       ":" + start_date + time + "\r\nDTEND;TZID=" + zone + ":" + start_date + end_time +
                       "\r\nCLASS:PUBLIC\r\nPRIORITY:5\r\nDTSTAMP:20240601T080000Z\r\nTRANSP:OPAQUE\r\n"
                       "STATUS:CONFIRMED\r\nSEQUENCE:0\r\nLOCATION;LANGUAGE=en-US:Microsoft Teams Meeting\r\n"
                       "X-MICROSOFT-CDO-APPT-SEQUENCE:0\r\nX-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\n"
                       "X-MICROSOFT-CDO-INTENDEDSTATUS:BUSY\r\nX-MICROSOFT-CDO-ALLDAYEVENT:FALSE\r\n"
                       "X-MICROSOFT-CDO-IMPORTANCE:1\r\nX-MICROSOFT-CDO-INSTTYPE:" +
                       (kind < 4 ? "1" : "0") +
                       "\r\nX-MICROSOFT-DONOTFORWARDMEETING:FALSE\r\nX-MICROSOFT-DISALLOW-COUNTER:FALSE\r\n"
                       "END:VEVENT\r\n";
    const std::size_t used = head.size() + tail.size() + 16;
    feed += head;
    append_folded(feed, invitation_description(rng, i, per_event > used + 64 ? per_event - used : 64));
    feed += tail;
  }
  feed += "END:VCALENDAR\r\n";
  return feed;
}

// Built at the first call and kept, so that later calls return the same string. description_feed
// and outlook_feed work the same way, and a mode or benchmark that does not ask for a feed never
// builds it.
const std::string& feed() {
  static const std::string text = make_feed();
  return text;
}

const std::string& description_feed() {
  static const std::string text = make_description_feed();
  return text;
}

const std::string& outlook_feed() {
  static const std::string text = make_outlook_feed();
  return text;
}

// Takes the function that gives the text, not the text itself, because the benchmarks are
// registered before main runs and the feeds should not be built then.
void BM_VelmotImport(benchmark::State& state, const std::string& (*text)()) {
  // Times without a zone and all-day dates depend on the local zone; setting it here keeps the
  // result independent of the machine's own.
  calendar::zones::set_local_zone_override(calendar::zones::find_zone("Europe/Berlin"));
  std::size_t events = 0;
  for (auto _ : state) {
    auto result = calendar::ical::import_calendar_feed(text(), storage::CalendarSource::outlook, kNowMs);
    if (!result) {
      // Marks the benchmark as failed. Leaving the timing loop early is allowed only after this
      // call.
      state.SkipWithError(result.error().text.c_str());
      return;
    }
    events = result->size();
    benchmark::DoNotOptimize(result);
  }
  // Occurrences, not VEVENTs. The libical benchmark reports its count under the same name, so the
  // two can be compared to see whether both did about the same work.
  state.counters["events"] = static_cast<double>(events);
  state.counters["feed_bytes"] = static_cast<double>(text().size());
}

// libical calls this once for each occurrence; `data` is the counter handed to
// icalcomponent_foreach_recurrence.
void count_span(icalcomponent*, struct icaltime_span*, void* data) { ++*static_cast<std::size_t*>(data); }

// libical's parse of the text and expansion of every VEVENT over the window; the occurrences.
std::size_t libical_parse_expand(const std::string& text) {
  icaltimezone* utc = icaltimezone_get_utc_timezone();
  // The window runs from one day before now to 60 days and one second after it (5184000 = 60 *
  // 86400): 9 June 12:00:00 to 9 August 12:00:01 UTC.
  const auto first = static_cast<time_t>(kNowMs / 1000 - 86400);
  const auto last = static_cast<time_t>(kNowMs / 1000 + 5184000 + 1);
  std::size_t occurrences = 0;
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  const icaltimetype start = icaltime_from_timet_with_zone(first, 0, utc);
  const icaltimetype end = icaltime_from_timet_with_zone(last, 0, utc);
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    // Each VEVENT is expanded on its own: one without a rule gives at most its single occurrence,
    // a series all of its occurrences in the window.
    icalcomponent_foreach_recurrence(e, start, end, count_span, &occurrences);
  }
  // The parsed tree belongs to this function, and freeing the root frees the events in it. The
  // benchmark calls this function over and over, so without it each round would leave a whole
  // calendar behind.
  icalcomponent_free(calendar);
  return occurrences;
}

// Each round parses the text afresh and frees the tree again, so the time covers parsing,
// expansion and cleanup.
void BM_LibicalParseExpand(benchmark::State& state, const std::string& (*text)()) {
  std::size_t occurrences = 0;
  for (auto _ : state) occurrences = libical_parse_expand(text());
  state.counters["events"] = static_cast<double>(occurrences);
}

// The second argument only names the case, as in BM_VelmotImport/bench. Each feed is given to both
// functions, so that their times can be read in pairs.
BENCHMARK_CAPTURE(BM_VelmotImport, bench, &feed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibicalParseExpand, bench, &feed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VelmotImport, descriptions, &description_feed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibicalParseExpand, descriptions, &description_feed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VelmotImport, outlook, &outlook_feed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibicalParseExpand, outlook, &outlook_feed)->Unit(benchmark::kMillisecond);

// One feed of the adversarial or the large corpus (both made for the same now); a failed import
// (the work limit, too many events) is a result too.
void BM_CorpusFeed(benchmark::State& state, const std::string& text) {
  calendar::zones::set_local_zone_override(calendar::zones::find_zone("Europe/Berlin"));
  bool imported = false;
  for (auto _ : state) {
    auto result =
        calendar::ical::import_calendar_feed(text, storage::CalendarSource::outlook, test_support::kAdversarialNowMs);
    // Unlike BM_VelmotImport, a failure does not end the benchmark: how long the import takes to
    // give up is timed too, and the counter shows 0 for it.
    imported = result.ok();
    benchmark::DoNotOptimize(result);
  }
  state.counters["imported"] = imported ? 1 : 0;
  state.counters["feed_bytes"] = static_cast<double>(text.size());
}

// Binary mode keeps the CRLF line ends as they are; text mode on Windows would add another CR to
// each.
bool write(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the condition, so the file is closed even after a short write. Its
  // result counts because buffered bytes may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

// With --write-feeds or --libical the program does that one job and returns before the benchmark
// library is started, so that a whole process can be timed.
int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write-feeds") {
    bool ok = write(std::string(argv[2]) + "/bench.ics", feed());
    // `&& ok` stands last on purpose: the other way round, one failed write would skip all the
    // later files. The exit code is 1 if any of them failed.
    ok = write(std::string(argv[2]) + "/descriptions.ics", description_feed()) && ok;
    ok = write(std::string(argv[2]) + "/outlook.ics", outlook_feed()) && ok;
    for (const velmot::test_support::AdversarialFeed& f : velmot::test_support::adversarial_feeds()) {
      ok = write(std::string(argv[2]) + "/adversarial-" + f.name + ".ics", f.text) && ok;
    }
    for (const velmot::test_support::LargeFeed& f : velmot::test_support::large_feeds()) {
      ok = write(std::string(argv[2]) + "/large-" + f.name + ".ics", f.text) && ok;
    }
    return ok ? 0 : 1;
  }
  if (argc == 3 && std::string_view(argv[1]) == "--libical") {
    velmot::Result<std::string> text = velmot::os::read_file(argv[2]);
    if (!text) return 1;
    // Printing the count gives the caller something to check and makes the work needed.
    std::printf("%zu\n", libical_parse_expand(*text));
    return 0;
  }
  // The corpus feeds are known only at run time, so they are registered here, one benchmark for
  // each feed, and this has to happen before RunSpecifiedBenchmarks.
  static const std::vector<velmot::test_support::AdversarialFeed> adversarial =
      velmot::test_support::adversarial_feeds();
  for (const velmot::test_support::AdversarialFeed& f : adversarial) {
    benchmark::RegisterBenchmark(("BM_Adversarial/" + f.name).c_str(), BM_CorpusFeed, f.text)
        ->Unit(benchmark::kMillisecond);
  }
  static const std::vector<velmot::test_support::LargeFeed> large = velmot::test_support::large_feeds();
  for (const velmot::test_support::LargeFeed& f : large) {
    benchmark::RegisterBenchmark(("BM_Large/" + f.name).c_str(), BM_CorpusFeed, f.text)->Unit(benchmark::kMillisecond);
  }
  // Takes the library's own flags out of the arguments. Anything the two modes above did not match
  // also ends up here: --write-feeds without a directory runs the benchmarks.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Feeds within the import's caps whose rules are shaped to make an expander walk far more than
// the window holds: series of seconds on excluded days, counts from centuries ago, series that
// end just before the window, series in zones of the feed's own and in zones whose onsets crowd
// the window, a long BYSETPOS list. Made in memory, for the tests
// and the benchmark; every one is meant for an import at kAdversarialNowMs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmot::test_support {

inline constexpr std::uint64_t kAdversarialNowMs = 1718020800000;  // 2024-06-10 12:00:00 UTC

struct AdversarialFeed {
  std::string name;
  std::string text;
};

namespace adversarial_detail {

// `body(i)` gives the lines of the i-th VEVENT between its UID and its end.
template <class Body>
std::string calendar_of(int series, const Body& body) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmot tests//adversarial//EN\r\n";
  for (int i = 0; i < series; ++i) {
    text += "BEGIN:VEVENT\r\nUID:adversarial-" + std::to_string(i) + "\r\nSUMMARY:Series " + std::to_string(i) +
            "\r\n" + body(i) + "END:VEVENT\r\n";
  }
  return text + "END:VCALENDAR\r\n";
}

// The 67 dates from 7 June to 12 August 2024, which cover the window with a day to spare on
// each side in any zone.
inline std::string dates_around_the_window() {
  std::string out;
  for (int month = 6, day = 7;;) {
    if (!out.empty()) out += ',';
    out += "2024" + std::string(month < 10 ? "0" : "") + std::to_string(month) + (day < 10 ? "0" : "") +
           std::to_string(day);
    if (month == 8 && day == 12) return out;
    const int length = month == 6 ? 30 : 31;
    if (++day > length) {
      day = 1;
      ++month;
    }
  }
}

}  // namespace adversarial_detail

// Each with `series` VEVENTs (2500, the most a feed may have, by default), except the BYSETPOS
// one, which is a single long rule.
inline std::vector<AdversarialFeed> adversarial_feeds(int series = 2500) {
  using adversarial_detail::calendar_of;
  const std::string excluded = adversarial_detail::dates_around_the_window();
  const std::string huge_count = "COUNT=999999999999";
  std::vector<AdversarialFeed> feeds;
  feeds.push_back({"SecondsOnExcludedDays", calendar_of(series, [&](int) {
                     return "DTSTART;TZID=Europe/Berlin:20240601T000000\r\nRRULE:FREQ=SECONDLY\r\n"
                            "EXDATE;VALUE=DATE:" +
                            excluded + "\r\n";
                   })});
  feeds.push_back({"SecondsEndingBeforeTheWindow", calendar_of(series, [&](int) {
                     return std::string(
                         "DTSTART;TZID=Europe/Berlin:20240601T000000\r\n"
                         "RRULE:FREQ=SECONDLY;UNTIL=20240609T115959Z\r\n");
                   })});
  feeds.push_back({"DailyCountedFrom1225", calendar_of(series, [&](int) {
                     return "DTSTART:12250101T090000Z\r\nRRULE:FREQ=DAILY;" + huge_count + ";BYMONTH=1\r\n";
                   })});
  feeds.push_back({"WeeklyCountedFrom1225", calendar_of(series, [&](int) {
                     return "DTSTART:12250101T090000Z\r\nRRULE:FREQ=WEEKLY;" + huge_count + ";BYMONTH=1\r\n";
                   })});
  feeds.push_back({"SecondsCountedFrom1625", calendar_of(series, [&](int) {
                     return "DTSTART:16250101T000000Z\r\nRRULE:FREQ=SECONDLY;INTERVAL=13;" + huge_count +
                            ";BYMONTH=1\r\n";
                   })});
  feeds.push_back({"YearlyWithEveryPartFrom1225", calendar_of(series, [&](int) {
                     return "DTSTART:12250101T090000Z\r\nRRULE:FREQ=YEARLY;" + huge_count +
                            ";BYMONTH=1,2;BYWEEKNO=1,2,3,4,5,6,7,8;BYYEARDAY=1,3,5,8,13,21,34,55;"
                            "BYMONTHDAY=1,2,3,5,8,13,21;BYDAY=MO,TU,WE,TH,FR,SA,SU;BYHOUR=9,17;BYMINUTE=0,30;"
                            "BYSECOND=0,30;BYSETPOS=1,2,-2,-1\r\n";
                   })});
  // A step one second short of a day puts the periods at another time every day, so no two
  // years before the window hold the same; counting them takes more work than a series may.
  feeds.push_back({"DayLongStepsCountedFrom1625", calendar_of(series, [&](int) {
                     return "DTSTART:16250101T000000Z\r\nRRULE:FREQ=SECONDLY;INTERVAL=86399;" + huge_count +
                            ";BYDAY=MO,TU,WE,TH,FR,SA\r\n";
                   })});
  // Counts from centuries ago that a walk through every period (or every day of every year, for
  // week numbers) makes costly; a cycle of 400 years is all they need.
  feeds.push_back({"WeekNumbersCountedFrom1300", calendar_of(series, [&](int) {
                     return "DTSTART:13000104T090000Z\r\nRRULE:FREQ=YEARLY;BYWEEKNO=1,20,40;BYDAY=MO;" + huge_count +
                            "\r\n";
                   })});
  feeds.push_back({"MonthlyCountedFrom1000", calendar_of(series, [&](int) {
                     return "DTSTART:10000115T090000Z\r\nRRULE:FREQ=MONTHLY;" + huge_count + "\r\n";
                   })});
  // Every series in a zone of the feed's own, Exchange's shape, each begun in another year.
  {
    std::string zones;
    for (int i = 0; i < series; ++i) {
      zones += "BEGIN:VTIMEZONE\r\nTZID:Customized Time Zone " + std::to_string(i) +
               "\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
               "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
               "DTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
               "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    }
    std::string text = calendar_of(series, [&](int i) {
      const std::string zone = "Customized Time Zone " + std::to_string(i);
      return "DTSTART;TZID=" + zone + ":" + std::to_string(1601 + i % 420) + "0115T090000\r\nDTEND;TZID=" + zone + ":" +
             std::to_string(1601 + i % 420) + "0115T100000\r\nRRULE:FREQ=MONTHLY\r\nEXDATE;TZID=" + zone +
             ":20240715T090000\r\n";
    });
    text.insert(text.find("BEGIN:VEVENT"), zones);
    feeds.push_back({"OwnZonesBegunOverFourCenturies", std::move(text)});
  }
  // Zones of the feed's own whose onsets crowd the window: daily series in each, so every
  // occurrence is placed in the crowded zone.
  const auto in_own_zone = [](const std::string& zone_body, const std::string& tzid) {
    std::string text = calendar_of(50, [&](int i) {
      const int day = 1 + i % 20;
      return "DTSTART;TZID=" + tzid + ":202406" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
             "T090000\r\nRRULE:FREQ=DAILY\r\n";
    });
    text.insert(text.find("BEGIN:VEVENT"),
                "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" + zone_body + "END:VTIMEZONE\r\n");
    return text;
  };
  const std::string standard =
      "BEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
      "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n";
  // An onset every 11 seconds from 9 June, listed: half a million in one observance, and the
  // same split into observances of a thousand.
  for (const int per_observance : {0, 1000}) {
    std::string zone = standard;
    std::string rdates;
    const int onsets = per_observance ? 470000 : 490000;
    for (int i = 0; i < onsets; ++i) {
      if (per_observance && i % per_observance == 0) {
        if (i) zone += rdates + "\r\nEND:DAYLIGHT\r\n";
        zone += "BEGIN:DAYLIGHT\r\nDTSTART:20240609T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0" +
                std::to_string(2 + i / per_observance % 2) + "00\r\n";
        rdates.clear();
      }
      if (rdates.empty() || i % 1000 == 0) {  // a thousand values a line
        if (!rdates.empty()) rdates += "\r\n";
        rdates += "RDATE:";
      } else {
        rdates += ',';
      }
      const std::int64_t t = 1717891200 + 11LL * i;  // 2024-06-09 00:00:00 on
      const auto two = [](std::int64_t v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
      const std::int64_t day = t / 86400 - 19883;  // days after 2024-06-09
      const std::int64_t month = day < 22 ? 6 : day < 53 ? 7 : 8;
      const std::int64_t month_day = month == 6 ? 9 + day : month == 7 ? day - 21 : day - 52;
      rdates += "2024" + two(month) + two(month_day) + "T" + two(t % 86400 / 3600) + two(t % 3600 / 60) + two(t % 60);
    }
    zone += per_observance ? rdates + "\r\nEND:DAYLIGHT\r\n"
                           : "BEGIN:DAYLIGHT\r\nDTSTART:20240609T000000\r\nTZOFFSETFROM:+0100\r\n"
                             "TZOFFSETTO:+0200\r\n" +
                                 rdates + "\r\nEND:DAYLIGHT\r\n";
    feeds.push_back({per_observance ? "OwnZoneListingOnsetsInManyObservances" : "OwnZoneListingOnsetsInTheWindow",
                     in_own_zone(zone, "Crowded")});
  }
  // A rule of an onset every second of the summer, and of the first hour of the window; and
  // one onset a day, every day of the year, in one observance and in forty.
  std::string hours, minutes;
  for (int i = 0; i < 60; ++i) minutes += (i ? "," : "") + std::to_string(i);
  for (int i = 0; i < 24; ++i) hours += (i ? "," : "") + std::to_string(i);
  const auto every_second = [&](const std::string& days) {
    return standard +
           "BEGIN:DAYLIGHT\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
           "RRULE:FREQ=YEARLY;" +
           days + ";BYHOUR=" + hours + ";BYMINUTE=" + minutes + ";BYSECOND=" + minutes + "\r\nEND:DAYLIGHT\r\n";
  };
  feeds.push_back({"OwnZoneChangingEverySecond", in_own_zone(every_second("BYMONTH=6,7,8"), "Restless")});
  feeds.push_back(
      {"OwnZoneChangingEverySecondAtTheWindowStart", in_own_zone(every_second("BYMONTH=6;BYMONTHDAY=9"), "Restless")});
  const auto every_day = [](int i) {
    return "BEGIN:DAYLIGHT\r\nDTSTART:16010101T0" + std::to_string(i % 10) + "0000\r\nTZOFFSETFROM:+0100\r\n" +
           "TZOFFSETTO:+0" + std::to_string(2 + i % 2) + "00\r\nRRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;" +
           "BYDAY=MO,TU,WE,TH,FR,SA,SU\r\nEND:DAYLIGHT\r\n";
  };
  feeds.push_back({"OwnZoneChangingEveryDay", in_own_zone(standard + every_day(0), "Daily")});
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += every_day(i);
  feeds.push_back({"OwnZoneChangingEveryDayInFortyWays", in_own_zone(standard + forty, "Daily")});
  // 100000 positions, of which BYSETPOS keeps the first: every second of 03:00 UTC is one.
  std::string positions;
  for (int i = 0; i < 100000; ++i) {
    const int p = i % 732 < 366 ? i % 732 + 1 : -(i % 732 - 365);
    positions += (i ? "," : "") + std::to_string(p);
  }
  feeds.push_back(
      {"LongSetPositionList", calendar_of(1, [&](int) {
         return "DTSTART:20240610T030000Z\r\nRRULE:FREQ=SECONDLY;BYHOUR=3;COUNT=5000;BYSETPOS=" + positions + "\r\n";
       })});
  return feeds;
}

}  // namespace velmot::test_support

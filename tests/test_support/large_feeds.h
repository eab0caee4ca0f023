// Feeds just under the 8 MiB cap made of one small thing repeated: short lines, parameters,
// commas in parameter values and in EXDATE and RDATE lists, small or nested components. They
// show what an import keeps per line, parameter, list item and component. Made in memory, for
// the tests and the benchmark; every one is meant for an import at kLargeFeedNowMs, and
// `events` is what it yields (or `error` the message it fails with).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmot::test_support {

inline constexpr std::uint64_t kLargeFeedNowMs = 1718020800000;  // 2024-06-10 12:00:00 UTC

struct LargeFeed {
  std::string name;
  std::string text;
  std::size_t events = 0;
  const char* error = nullptr;
};

namespace large_detail {

inline std::string two(int v) {
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

// "YYYYMMDD" of the day `day` days after 1 January 2024 (within 2024 and 2025).
inline std::string date_after_new_year(int day) {
  static constexpr int kMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 2024;
  int m = 0;
  while (day >= kMonth[m] - (year == 2025 && m == 1 ? 1 : 0)) {
    day -= kMonth[m] - (year == 2025 && m == 1 ? 1 : 0);
    if (++m == 12) {
      m = 0;
      ++year;
    }
  }
  return std::to_string(year) + two(m + 1) + two(day + 1);
}

inline constexpr int kTenJune = 161;  // days from 1 January 2024

inline std::string time_of_day(int seconds) {
  return "T" + two(seconds / 3600) + two(seconds / 60 % 60) + two(seconds % 60);
}

// A calendar of `head`, then `item(i)` for i = 0, 1, ... as long as the whole stays within
// `bytes`, with `separator` between items, then `tail`.
template <class Item>
std::string filled(std::size_t bytes, const std::string& head, const Item& item, const std::string& separator,
                   const std::string& tail) {
  const std::string calendar_head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmot tests//large//EN\r\n";
  const std::string calendar_tail = "END:VCALENDAR\r\n";
  std::string text = calendar_head + head;
  const std::size_t room = bytes - tail.size() - calendar_tail.size();
  for (int i = 0;; ++i) {
    const std::string next = (i ? separator : std::string()) + item(i);
    if (text.size() + next.size() > room) break;
    text += next;
  }
  return text + tail + calendar_tail;
}

inline const std::string kEventHead = "BEGIN:VEVENT\r\nUID:large@example.com\r\nSUMMARY:Stand-up\r\n";
// 61 occurrences in the window: 10 June to 9 August at 09:00 UTC.
inline const std::string kDailySeries = kEventHead + "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY\r\n";
inline const std::string kEventTail = "END:VEVENT\r\n";

// The k-th excluded instant: the first 61 take the occurrences of the even days of the window
// away; every other lies a few seconds after one. 30 occurrences remain.
inline std::string excluded_instant(int k) {
  const int day = k % 61;
  const int late = k < 61 && day % 2 == 0 ? 0 : 1 + k / 61 % 3000;
  return date_after_new_year(kTenJune + day) + time_of_day(9 * 3600 + late) + "Z";
}

}  // namespace large_detail

// Each as close to `bytes` as its items allow, and not above it: by default 512 bytes under the
// cap, as the benchmark takes them. The results hold from a few hundred kilobytes on.
inline std::vector<LargeFeed> large_feeds(std::size_t bytes = 8388608 - 512) {
  using namespace large_detail;
  const auto filled = [bytes](const std::string& head, const auto& item, const std::string& separator,
                              const std::string& tail) {
    return large_detail::filled(bytes, head, item, separator, tail);
  };
  const std::string one_event = kEventHead + "DTSTART:20240610T130000Z\r\n";
  std::vector<LargeFeed> feeds;
  feeds.push_back({"ManyUnknownLines",
                   filled(
                       one_event, [](int) { return std::string("X-A:1\r\n"); }, "", kEventTail),
                   1});
  feeds.push_back({"ManyDescriptionLines",
                   filled(
                       one_event, [](int) { return std::string("DESCRIPTION:a\r\n"); }, "", kEventTail),
                   1});
  feeds.push_back({"ManyExdateLines",
                   filled(
                       kDailySeries, [](int k) { return "EXDATE:" + excluded_instant(k) + "\r\n"; }, "", kEventTail),
                   30});
  // Every other day of 2024 and 2025 as a date: the odd days of the window stay, 31 of them.
  feeds.push_back(
      {"ManyExcludedDateLines",
       filled(
           kDailySeries, [](int k) { return "EXDATE;VALUE=DATE:" + date_after_new_year(k % 365 * 2) + "\r\n"; }, "",
           kEventTail),
       31});
  feeds.push_back({"LongExdateList", filled(kDailySeries + "EXDATE:", excluded_instant, ",", "\r\n" + kEventTail), 30});
  // 2000 distinct half hours from 10 June 10:00 UTC, each many times; DTSTART is one of them.
  feeds.push_back({"LongRdateList",
                   filled(
                       one_event + "RDATE:",
                       [](int k) {
                         const int half_hours = 20 + k % 2000;
                         return date_after_new_year(kTenJune + half_hours / 48) + time_of_day(half_hours % 48 * 1800) +
                                "Z";
                       },
                       ",", "\r\n" + kEventTail),
                   2000});
  // The TZID the import reads comes after a million others.
  feeds.push_back({"OnePropertyManyParameters",
                   filled(
                       kEventHead + "RRULE:FREQ=DAILY\r\nDTSTART", [](int) { return std::string(";X-P=1"); }, "",
                       ";TZID=Europe/Berlin:20240101T090000\r\n" + kEventTail),
                   61});
  feeds.push_back({"ManyPropertiesManyParameters",
                   filled(
                       one_event,
                       [](int) {
                         std::string line = "ATTENDEE";
                         for (int p = 0; p < 100; ++p) line += ";X-P=1";
                         return line + ":mailto:a@example.com\r\n";
                       },
                       "", kEventTail),
                   1});
  feeds.push_back({"LongParameterValueList",
                   filled(
                       kEventHead + "RRULE:FREQ=DAILY\r\nDTSTART;X-P=a", [](int) { return std::string("a"); }, ",",
                       ";TZID=Europe/Berlin:20240101T090000\r\n" + kEventTail),
                   61});
  feeds.push_back({"ManySmallComponents",
                   filled(
                       one_event + kEventTail, [](int) { return std::string("BEGIN:X-C\r\nEND:X-C\r\n"); }, "", ""),
                   1});
  feeds.push_back(
      {"ManyNestedComponents",
       filled(
           one_event,
           [](int) { return std::string("BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"); }, "",
           kEventTail),
       1});
  feeds.push_back({"DeeplyNestedComponents",
                   filled(
                       one_event,
                       [](int) {
                         std::string chain;
                         for (int depth = 0; depth < 29; ++depth) chain += "BEGIN:X-N\r\n";
                         for (int depth = 0; depth < 29; ++depth) chain += "END:X-N\r\n";
                         return chain;
                       },
                       "", kEventTail),
                   1});
  feeds.push_back({"ManyEmptyEvents",
                   filled(
                       "", [](int) { return std::string("BEGIN:VEVENT\r\nEND:VEVENT\r\n"); }, "", ""),
                   0, "Calendar feed contains too many events (maximum 2500)."});
  return feeds;
}

}  // namespace velmot::test_support

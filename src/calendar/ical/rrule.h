// A recurrence rule (RFC 5545 section 3.3.10) as read from an RRULE value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "calendar/zones/date_value.h"
#include "os/result.h"

namespace velmot::calendar::ical {

using zones::DateValue;

enum class Frequency { secondly, minutely, hourly, daily, weekly, monthly, yearly };

// A BYDAY entry: ISO weekday (0 = Monday ... 6 = Sunday) with an ordinal, 0 meaning every one.
struct WeekdayNum {
  int ordinal = 0;  // -53..53
  int weekday = 0;
  bool operator==(const WeekdayNum&) const = default;
};

struct RecurrenceRule {
  Frequency freq = Frequency::daily;
  std::int64_t interval = 1;
  std::optional<std::uint64_t> count;
  std::optional<DateValue> until;  // date, UTC or floating date-time
  std::vector<int> by_second;      // 0..60
  std::vector<int> by_minute;      // 0..59
  std::vector<int> by_hour;        // 0..23
  std::vector<WeekdayNum> by_day;
  std::vector<int> by_month_day;  // -31..-1, 1..31
  std::vector<int> by_year_day;   // -366..-1, 1..366
  std::vector<int> by_week_no;    // -53..-1, 1..53
  std::vector<int> by_month;      // 1..12
  std::vector<int> by_set_pos;    // -366..-1, 1..366
  int week_start = 0;             // ISO weekday, Monday by default

  bool operator==(const RecurrenceRule&) const = default;
};

// Reads an RRULE value; names and keywords are case-insensitive. Fails on anything the RFC
// forbids: a missing or repeated part, unknown parts (X- parts are ignored), values out of
// range, a COUNT of 0, COUNT together
// with UNTIL, BYWEEKNO outside YEARLY, BYYEARDAY with DAILY, WEEKLY or MONTHLY, BYMONTHDAY
// with WEEKLY, BYDAY ordinals outside MONTHLY and YEARLY or together with BYWEEKNO, and
// BYSETPOS without another BYxxx part.
Result<RecurrenceRule> parse_rrule(std::string_view text);

}  // namespace velmot::calendar::ical

// Civil (wall-clock) dates and times, apart from absolute instants. Proleptic Gregorian.
#pragma once

#include <compare>
#include <cstdint>

#include "os/floor_division.h"

namespace velmot::calendar::zones {

struct CivilDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  auto operator<=>(const CivilDate&) const = default;
};

struct CivilDateTime {
  CivilDate date;
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..60 as written; placing treats 60 as 59 plus one second
  auto operator<=>(const CivilDateTime&) const = default;
};

// Calendar arithmetic divides toward negative infinity, so instants before the epoch land on
// their own day.
using os::floor_div;
using os::floor_mod;

// Days since 1970-01-01 (negative before it), and back.
std::int64_t days_from_civil(CivilDate date);
CivilDate civil_from_days(std::int64_t days);
// Seconds since 1970-01-01 00:00:00 of the wall time read as if it were UTC, and back.
std::int64_t seconds_from_civil(const CivilDateTime& t);
CivilDateTime civil_from_seconds(std::int64_t seconds);

bool is_leap_year(int year);
int days_in_month(int year, int month);
bool is_valid(const CivilDate& date);
bool is_valid(const CivilDateTime& t);
// ISO weekday: 0 = Monday ... 6 = Sunday.
int weekday(CivilDate date);
// The same of a day counted as days_from_civil counts.
int weekday_of_day(std::int64_t days);

}  // namespace velmot::calendar::zones

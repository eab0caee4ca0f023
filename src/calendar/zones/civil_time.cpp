/*
 * Converts between calendar dates, wall times and plain day or second counts by integer
 * arithmetic, with no table of years. Times go through the date functions: the day count carries
 * the date and the remainder under 86400 the clock. Conversions don't check their input, so
 * callers that hold unverified fields need is_valid first.
 */
#include "calendar/zones/civil_time.h"

namespace velmot::calendar::zones {

// Counts in 400-year eras starting on 1 March, so the leap day is the last day of its year.
std::int64_t days_from_civil(CivilDate date) {
  // January and February belong to the year that began the previous March.
  std::int64_t y = static_cast<std::int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t month_from_march = (date.month + 9) % 12;
  // Days before the month, counted from March: April (1) gives 155 / 5 = 31, May (2) gives 308 / 5
  // = 61.
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = floor_div(days, 146097);
  const std::int64_t day_of_era = days - era * 146097;
  // Takes out leap days before dividing by 365. On an era's last day, 146096 - 100 + 4 - 1 =
  // 145999 gives year 399; without the final term it would give 400.
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  CivilDate out;
  out.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  out.month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  // Needs out.month already set, to undo the January and February shift.
  out.year = static_cast<int>(year_of_era + era * 400 + (out.month <= 2 ? 1 : 0));
  return out;
}

std::int64_t seconds_from_civil(const CivilDateTime& t) {
  // Second 60 carries over: 23:59:60 equals the next midnight.
  return days_from_civil(t.date) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilDateTime civil_from_seconds(std::int64_t seconds) {
  const std::int64_t days = floor_div(seconds, 86400);
  // Never negative: second -1 is day -1 with rest 86399, so 23:59:59.
  const std::int64_t rest = seconds - days * 86400;
  CivilDateTime out;
  out.date = civil_from_days(days);
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Guards the table index; 0 also leaves no day valid.
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool is_valid(const CivilDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= days_in_month(date.year, date.month);
}

bool is_valid(const CivilDateTime& t) {
  return is_valid(t.date) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
         t.second <= 60;
}

// 1970-01-01 was a Thursday (3).
int weekday_of_day(std::int64_t days) { return static_cast<int>(floor_mod(days + 3, 7)); }

int weekday(CivilDate date) { return weekday_of_day(days_from_civil(date)); }

}  // namespace velmot::calendar::zones

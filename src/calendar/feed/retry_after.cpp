/*
 * Turns the text of a Retry-After value into a wait. retry_after_delay trims the value and takes a
 * run of digits as seconds; other text goes to parse_http_date, whose result is measured against
 * `now_ms`. parse_http_date splits the text at blanks and tells the three date forms apart by the
 * number of words, 6, 4 or 5, so a text is tried as one form only. The helpers return nothing for
 * a field they cannot read, and that ends the parse.
 */
#include "calendar/feed/retry_after.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "calendar/zones/civil_time.h"
#include "os/text.h"

namespace velmot::calendar::feed {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};

// Empty text is not a number, so an empty header value goes on to the date forms and ends as none.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, at most 9 of them, so the value fits an int.
std::optional<int> number(std::string_view text, std::size_t min_digits, std::size_t max_digits) {
  if (!all_digits(text) || text.size() < min_digits || text.size() > max_digits) return std::nullopt;
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// The match is exact, case included: "Nov" is found at index 10 and gives 11, "nov" gives nothing.
std::optional<int> month_of(std::string_view name) {
  const auto it = std::find(kMonths.begin(), kMonths.end(), name);
  if (it == kMonths.end()) return std::nullopt;
  return static_cast<int>(it - kMonths.begin()) + 1;
}

template <std::size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string_view> split_blanks(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    // The last word has no blank after it; find then returns npos, which min turns into the end of
    // the text.
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    out.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

// "08:49:37"
std::optional<std::array<int, 3>> clock_of(std::string_view text) {
  // The length is checked first, so the fixed positions below exist. Only the shape is checked
  // here: "25:00:00" passes and is left to the validity check in seconds_of.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto h = number(text.substr(0, 2), 2, 2), m = number(text.substr(3, 2), 2, 2),
             s = number(text.substr(6, 2), 2, 2);
  if (!h || !m || !s) return std::nullopt;
  return std::array<int, 3>{*h, *m, *s};
}

std::optional<std::int64_t> seconds_of(int year, int month, int day, const std::array<int, 3>& clock) {
  const zones::CivilDateTime t{{year, month, day}, clock[0], clock[1], clock[2]};
  // A leap second reads as the second before it: a wait one second short is no harm.
  if (!zones::is_valid(t) || t.second > 59) return std::nullopt;
  return zones::seconds_from_civil(t);
}

}  // namespace

std::optional<std::int64_t> parse_http_date(std::string_view text, std::uint64_t now_ms) {
  const std::vector<std::string_view> parts = split_blanks(text);
  if (parts.size() == 6 && parts[0].size() == 4 && parts[0].back() == ',' && one_of(parts[0].substr(0, 3), kDays) &&
      parts[5] == "GMT") {  // Sun, 06 Nov 1994 08:49:37 GMT
    const auto day = number(parts[1], 2, 2), year = number(parts[3], 4, 4);
    const auto month = month_of(parts[2]);
    const auto clock = clock_of(parts[4]);
    if (!day || !month || !year || !clock) return std::nullopt;
    return seconds_of(*year, *month, *day, *clock);
  }
  if (parts.size() == 4 && parts[0].size() > 1 && parts[0].back() == ',' &&
      one_of(parts[0].substr(0, parts[0].size() - 1), kLongDays) && parts[3] == "GMT") {  // Sunday, 06-Nov-94 ...
    const std::string_view date = parts[1];
    // Nine characters as in "06-Nov-94": the day at 0, the month name at 3, the year at 7.
    if (date.size() != 9 || date[2] != '-' || date[6] != '-') return std::nullopt;
    const auto day = number(date.substr(0, 2), 2, 2), short_year = number(date.substr(7, 2), 2, 2);
    const auto month = month_of(date.substr(3, 3));
    const auto clock = clock_of(parts[2]);
    if (!day || !month || !short_year || !clock) return std::nullopt;
    const int this_year = zones::civil_from_days(static_cast<std::int64_t>(now_ms / 86'400'000)).year;
    // Starts in the current century, then moves by one century if needed, so the year ends up
    // later than this_year - 50 and at most this_year + 50. In 2025, "94" gives 2094, past 2075,
    // so 1994; "30" stays 2030. In 2080, "10" gives 2010, and as 2110 is within 2130 it becomes
    // 2110.
    int year = this_year / 100 * 100 + *short_year;
    if (year > this_year + 50) {
      year -= 100;
    } else if (year + 100 <= this_year + 50) {
      year += 100;
    }
    return seconds_of(year, *month, *day, *clock);
  }
  if (parts.size() == 5 && one_of(parts[0], kDays)) {  // Sun Nov  6 08:49:37 1994
    const auto month = month_of(parts[1]);
    // One digit is enough for the day: this form pads it with a blank, which split_blanks has
    // dropped.
    const auto day = number(parts[2], 1, 2), year = number(parts[4], 4, 4);
    const auto clock = clock_of(parts[3]);
    if (!day || !month || !year || !clock) return std::nullopt;
    return seconds_of(*year, *month, *day, *clock);
  }
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> retry_after_delay(std::string_view value, std::uint64_t now_ms) {
  const std::string_view text = os::trim_white_space(value);
  const std::int64_t max_ms = kMaxServerWait.count();
  if (all_digits(text)) {
    // Any number of digits: past an hour the exact value no longer matters.
    std::int64_t seconds = 0;
    for (const char c : text) {
      // Capping at each digit keeps the sum from overflowing however long the text is. "7200" runs
      // 7, 72, 720, 3601 and is then cut to the hour below; "120" stays 120 and gives 120000 ms.
      seconds = std::min<std::int64_t>(seconds * 10 + (c - '0'), max_ms / 1000 + 1);
    }
    return std::chrono::milliseconds(std::min(seconds * 1000, max_ms));
  }
  const std::optional<std::int64_t> date = parse_http_date(text, now_ms);
  if (!date) return std::nullopt;
  // The cap keeps the conversion to a signed number from turning a huge clock value negative.
  const std::int64_t now = static_cast<std::int64_t>(std::min<std::uint64_t>(now_ms, INT64_MAX / 2));
  const std::int64_t date_ms = *date * 1000;
  return std::chrono::milliseconds(std::clamp<std::int64_t>(date_ms - now, 0, max_ms));
}

}  // namespace velmot::calendar::feed

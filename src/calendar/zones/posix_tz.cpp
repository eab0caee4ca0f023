/*
 * Turns a POSIX TZ rule text into a PosixTz and answers offset and transition questions from it by
 * arithmetic. A cursor walks the text once from left to right, and the parse yields nothing as
 * soon as a part fails or text is left over. A question about an instant starts from its year in
 * standard time: the changes of that year and its neighbours are worked out as UTC seconds, sorted
 * and searched. Nothing is kept between calls.
 */
#include "calendar/zones/posix_tz.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "calendar/zones/civil_time.h"

namespace velmot::calendar::zones {
namespace {

// A failed method may leave the cursor partway through the text, so the caller has to give up the
// whole parse rather than try another form.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool done() const { return pos_ == text_.size(); }
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool eat(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }

  // An abbreviation: three or more letters, or anything of +, -, digits and letters in <>.
  bool name() {
    if (eat('<')) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '+' || text_[pos_] == '-')) {
        ++pos_;
      }
      return pos_ > start && eat('>');
    }
    // The name ends at the first character that is not a letter, where the offset begins; a name
    // with digits needs the brackets, as in <+03>-3.
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return pos_ - start >= 3;
  }

  std::optional<int> number(int lo, int hi) {
    const std::size_t start = pos_;
    long value = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      value = value * 10 + (text_[pos_] - '0');
      // Checked at each digit, so a long run of digits ends here before `value` can overflow.
      if (value > hi) return std::nullopt;
      ++pos_;
    }
    if (pos_ == start || value < lo) return std::nullopt;
    return static_cast<int>(value);
  }

  // [+|-]hh[:mm[:ss]] with hours up to `max_hours`, as signed seconds.
  std::optional<std::int32_t> duration(int max_hours) {
    int sign = 1;
    if (eat('-')) {
      sign = -1;
    } else {
      eat('+');
    }
    const std::optional<int> h = number(0, max_hours);
    if (!h) return std::nullopt;
    std::int32_t seconds = *h * 3600;
    if (eat(':')) {
      const std::optional<int> m = number(0, 59);
      if (!m) return std::nullopt;
      seconds += *m * 60;
      if (eat(':')) {
        const std::optional<int> s = number(0, 59);
        if (!s) return std::nullopt;
        seconds += *s;
      }
    }
    // The sign covers minutes and seconds too: -5:30 gives -(18000 + 1800) = -19800.
    return sign * seconds;
  }

  std::optional<PosixTzDate> date() {
    PosixTzDate d;
    if (eat('J')) {
      d.kind = PosixTzDate::Kind::julian;
      const std::optional<int> n = number(1, 365);
      if (!n) return std::nullopt;
      d.day = *n;
    } else if (eat('M')) {
      d.kind = PosixTzDate::Kind::month_week_day;
      const std::optional<int> m = number(1, 12);
      if (!m || !eat('.')) return std::nullopt;
      const std::optional<int> w = number(1, 5);
      if (!w || !eat('.')) return std::nullopt;
      const std::optional<int> wd = number(0, 6);
      if (!wd) return std::nullopt;
      d.month = *m;
      d.week = *w;
      d.day = *wd;
    } else {
      d.kind = PosixTzDate::Kind::zero_based;
      const std::optional<int> n = number(0, 365);
      if (!n) return std::nullopt;
      d.day = *n;
    }
    if (eat('/')) {
      const std::optional<std::int32_t> t = duration(167);
      if (!t) return std::nullopt;
      d.time = *t;
    }
    return d;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::int64_t rule_day(const PosixTzDate& d, int year) {
  const std::int64_t jan1 = days_from_civil({year, 1, 1});
  switch (d.kind) {
    // From day 60 on, a leap year needs one day more, so that J60 is 1 March in leap and common
    // years alike.
    case PosixTzDate::Kind::julian: return jan1 + d.day - 1 + (is_leap_year(year) && d.day >= 60 ? 1 : 0);
    case PosixTzDate::Kind::zero_based: return jan1 + d.day;
    case PosixTzDate::Kind::month_week_day: {
      const int first_weekday = (weekday({year, d.month, 1}) + 1) % 7;  // 0 = Sunday
      // The first matching weekday of the month, then whole weeks on. M10.5.0 in 2025: 1 October
      // is a Wednesday (3), so 1 + 4 + 28 = 33, which the loop below brings back to 26, the last
      // Sunday.
      int day = 1 + (d.day - first_weekday + 7) % 7 + (d.week - 1) * 7;
      while (day > days_in_month(year, d.month)) day -= 7;
      return days_from_civil({year, d.month, day});
    }
  }
  return jan1;
}

struct Change {
  std::int64_t at;
  bool to_dst;
};

// The two changes of `year` and its neighbours, in time order; a change at the same instant as
// one of the year before stays after it, which keeps all-year daylight time (J365/25) unbroken.
std::array<Change, 6> changes_around(const PosixTz& tz, int year) {
  std::array<Change, 6> out{};
  for (int i = 0; i < 3; ++i) {
    const int y = year - 1 + i;
    // Local time minus the offset in force just before the change gives UTC. With offsets 3600 and
    // 7200, a start at 02:00 and an end at 03:00 both fall at 01:00 UTC.
    out[2 * i] = {rule_day(tz.dst_start, y) * 86400 + tz.dst_start.time - tz.std_offset, true};
    out[2 * i + 1] = {rule_day(tz.dst_end, y) * 86400 + tz.dst_end.time - tz.dst_offset, false};
  }
  std::stable_sort(out.begin(), out.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
  return out;
}

// Ignores daylight time, so near New Year the result can differ from the local year; the
// neighbouring years in changes_around make up for that.
int year_of(const PosixTz& tz, std::int64_t unix_seconds) {
  return civil_from_seconds(unix_seconds + tz.std_offset).date.year;
}

}  // namespace

std::optional<PosixTz> parse_posix_tz(std::string_view text) {
  Reader r(text);
  PosixTz tz;
  if (!r.name()) return std::nullopt;
  const std::optional<std::int32_t> std_west = r.duration(24);
  if (!std_west) return std::nullopt;
  // IST-5:30 reads as -19800 and is stored as 19800.
  tz.std_offset = -*std_west;
  if (r.done()) return tz;
  if (!r.name()) return std::nullopt;
  tz.has_dst = true;
  tz.dst_offset = tz.std_offset + 3600;
  if (!r.peek(',') && !r.done()) {
    const std::optional<std::int32_t> dst_west = r.duration(24);
    if (!dst_west) return std::nullopt;
    tz.dst_offset = -*dst_west;
  }
  if (r.done()) {
    // No rule given: the United States rule, as POSIX systems assume.
    tz.dst_start = {PosixTzDate::Kind::month_week_day, 0, 2, 3, 7200};
    tz.dst_end = {PosixTzDate::Kind::month_week_day, 0, 1, 11, 7200};
    return tz;
  }
  if (!r.eat(',')) return std::nullopt;
  const std::optional<PosixTzDate> start = r.date();
  if (!start || !r.eat(',')) return std::nullopt;
  const std::optional<PosixTzDate> end = r.date();
  if (!end || !r.done()) return std::nullopt;
  tz.dst_start = *start;
  tz.dst_end = *end;
  return tz;
}

std::int32_t posix_offset_at(const PosixTz& tz, std::int64_t unix_seconds) {
  if (!tz.has_dst) return tz.std_offset;
  const std::array<Change, 6> changes = changes_around(tz, year_of(tz, unix_seconds));
  // Changes of the year before always lie before any instant of this year.
  bool dst = false;
  for (const Change& c : changes) {
    // A change at the very instant asked about already counts, and of two at the same instant the
    // later in the array decides.
    if (c.at > unix_seconds) break;
    dst = c.to_dst;
  }
  return dst ? tz.dst_offset : tz.std_offset;
}

std::optional<std::int64_t> posix_next_transition(const PosixTz& tz, std::int64_t unix_seconds) {
  if (!tz.has_dst) return std::nullopt;
  const int year = year_of(tz, unix_seconds);
  // The rounds cover year - 1 to year + 1, then year + 1 to year + 3. The second matters when
  // negative rule times pull both changes of the next year into late December, before the instant
  // asked about.
  for (int y : {year, year + 2}) {
    for (const Change& c : changes_around(tz, y)) {
      if (c.at > unix_seconds) return c.at;
    }
  }
  return std::nullopt;
}

}  // namespace velmot::calendar::zones

/*
 * Turns the text of a recurrence rule into a RecurrenceRule, or into an error that names the first
 * thing found wrong. The text is put in upper case once, cut at the semicolons, and the value of
 * each known part goes to a small parser that checks ranges while it reads. Those parsers report
 * plain true or false, and parse_rrule turns false into a message with the part's name. Rules that
 * concern several parts together wait until the whole text has been read, because the parts may
 * come in any order.
 */
#include "calendar/ical/rrule.h"

#include <string>

#include "calendar/ical/ical_date.h"
#include "os/text.h"

namespace velmot::calendar::ical {
namespace {

// The position in this array is the weekday number that ends up in the rule: Monday is 0, Sunday
// is 6.
constexpr std::string_view kWeekdays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

Error invalid(std::string_view why) { return make_error("invalid recurrence rule: " + std::string(why)); }

// Accepts an optional sign and one to twelve digits, with no blanks. On failure `out` keeps its
// old value.
bool parse_int(std::string_view text, std::int64_t& out) {
  if (text.empty()) return false;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Twelve digits keep the value below 10^12, so neither the sum below nor its negation can
  // overflow 64 bits. Leading zeros count towards the twelve.
  if (text.empty() || text.size() > 12) return false;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = negative ? -value : value;
  return true;
}

int weekday_of(std::string_view code) {
  for (int i = 0; i < 7; ++i) {
    if (code == kWeekdays[i]) return i;
  }
  return -1;
}

// A comma-separated list of integers in [lo, hi]; zero is refused when `nonzero`.
bool parse_int_list(std::string_view text, int lo, int hi, bool nonzero, std::vector<int>& out) {
  for (;;) {
    const std::size_t comma = text.find(',');
    std::int64_t v = 0;
    // The range is checked before the cast to int, so the cast loses nothing. An empty item, as in
    // "1,,2" or "1,", fails because parse_int refuses empty text. Duplicates are kept, and items
    // read before a bad one stay in `out`.
    if (!parse_int(text.substr(0, comma), v) || v < lo || v > hi || (nonzero && v == 0)) return false;
    out.push_back(static_cast<int>(v));
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// Each item is read from its end: the last two letters are the weekday and whatever precedes them
// is the ordinal. "-1FR" gives weekday 4 and ordinal -1; "MO" gives weekday 0 and leaves the
// ordinal untouched.
bool parse_weekday_list(std::string_view text, std::vector<WeekdayNum>& out) {
  for (;;) {
    const std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    if (item.size() < 2) return false;
    WeekdayNum entry;
    entry.weekday = weekday_of(item.substr(item.size() - 2));
    if (entry.weekday < 0) return false;
    item.remove_suffix(2);
    if (!item.empty()) {
      std::int64_t n = 0;
      // An explicit zero is refused, since check_combinations takes an ordinal of 0 to mean that
      // none was given.
      if (!parse_int(item, n) || n == 0 || n < -53 || n > 53) return false;
      entry.ordinal = static_cast<int>(n);
    }
    out.push_back(entry);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

bool parse_frequency(std::string_view text, Frequency& out) {
  static constexpr std::pair<std::string_view, Frequency> kNames[] = {
      {"SECONDLY", Frequency::secondly}, {"MINUTELY", Frequency::minutely}, {"HOURLY", Frequency::hourly},
      {"DAILY", Frequency::daily},       {"WEEKLY", Frequency::weekly},     {"MONTHLY", Frequency::monthly},
      {"YEARLY", Frequency::yearly}};
  for (const auto& [name, freq] : kNames) {
    if (text == name) {
      out = freq;
      return true;
    }
  }
  return false;
}

// Refuses parts that are valid alone but not together. `has_until` is passed in because the caller
// notes the presence of UNTIL separately from its value.
Status check_combinations(const RecurrenceRule& r, bool has_until) {
  if (r.count && has_until) return invalid("COUNT together with UNTIL");
  if (!r.by_week_no.empty() && r.freq != Frequency::yearly) return invalid("BYWEEKNO outside YEARLY");
  if (!r.by_year_day.empty() &&
      (r.freq == Frequency::daily || r.freq == Frequency::weekly || r.freq == Frequency::monthly)) {
    return invalid("BYYEARDAY with DAILY, WEEKLY or MONTHLY");
  }
  if (!r.by_month_day.empty() && r.freq == Frequency::weekly) return invalid("BYMONTHDAY with WEEKLY");
  for (const WeekdayNum& d : r.by_day) {
    if (d.ordinal == 0) continue;
    if (r.freq != Frequency::monthly && r.freq != Frequency::yearly) {
      return invalid("BYDAY ordinal outside MONTHLY and YEARLY");
    }
    if (!r.by_week_no.empty()) return invalid("BYDAY ordinal together with BYWEEKNO");
  }
  // BYSETPOS picks positions out of the set the other BYxxx parts produce, so at least one of them
  // has to be there.
  if (!r.by_set_pos.empty() && r.by_second.empty() && r.by_minute.empty() && r.by_hour.empty() && r.by_day.empty() &&
      r.by_month_day.empty() && r.by_year_day.empty() && r.by_week_no.empty() && r.by_month.empty()) {
    return invalid("BYSETPOS without another BYxxx part");
  }
  return {};
}

}  // namespace

Result<RecurrenceRule> parse_rrule(std::string_view text) {
  RecurrenceRule rule;
  // `rest`, `seen` and the names and values below are views into this string, so it has to stay
  // alive and unchanged until the loop is over.
  const std::string upper = os::ascii_upper(text);
  std::string_view rest = upper;
  std::vector<std::string_view> seen;
  bool has_freq = false;
  bool has_until = false;
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    const std::string_view part = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    // Two semicolons at the very end are accepted here, while two in the middle are an error.
    if (part.empty()) {
      if (rest.empty()) break;  // a trailing semicolon
      return invalid("empty part");
    }
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) return invalid("part without '='");
    const std::string_view name = part.substr(0, eq);
    const std::string_view value = part.substr(eq + 1);
    // Extension parts are skipped before the check for repeats, so they may occur more than once
    // and their values are not looked at. They still need an '='.
    if (name.starts_with("X-")) continue;
    for (std::string_view s : seen) {
      if (s == name) return invalid("repeated part");
    }
    seen.push_back(name);
    bool ok = true;
    if (name == "FREQ") {
      ok = parse_frequency(value, rule.freq);
      has_freq = true;
    } else if (name == "INTERVAL") {
      // parse_int comes first because its success guarantees that value[0] exists. It would accept
      // a sign, which is why the sign is refused separately here.
      ok = parse_int(value, rule.interval) && value[0] != '-' && value[0] != '+' && rule.interval >= 1 &&
           rule.interval <= 1'000'000'000;
    } else if (name == "COUNT") {
      std::int64_t n = 0;
      ok = parse_int(value, n) && value[0] != '-' && value[0] != '+' && n >= 1;
      // After a failed parse this stores a value that is no use, but the check of `ok` below
      // returns before the rule can reach the caller.
      rule.count = static_cast<std::uint64_t>(n);
    } else if (name == "UNTIL") {
      Result<DateValue> until = parse_date_text(value, {}, false);
      ok = until.ok();
      if (ok) rule.until = *until;
      has_until = true;
    } else if (name == "BYSECOND") {
      ok = parse_int_list(value, 0, 60, false, rule.by_second);
    } else if (name == "BYMINUTE") {
      ok = parse_int_list(value, 0, 59, false, rule.by_minute);
    } else if (name == "BYHOUR") {
      ok = parse_int_list(value, 0, 23, false, rule.by_hour);
    } else if (name == "BYDAY") {
      ok = parse_weekday_list(value, rule.by_day);
    } else if (name == "BYMONTHDAY") {
      ok = parse_int_list(value, -31, 31, true, rule.by_month_day);
    } else if (name == "BYYEARDAY") {
      ok = parse_int_list(value, -366, 366, true, rule.by_year_day);
    } else if (name == "BYWEEKNO") {
      ok = parse_int_list(value, -53, 53, true, rule.by_week_no);
    } else if (name == "BYMONTH") {
      ok = parse_int_list(value, 1, 12, false, rule.by_month);
    } else if (name == "BYSETPOS") {
      ok = parse_int_list(value, -366, 366, true, rule.by_set_pos);
    } else if (name == "WKST") {
      rule.week_start = weekday_of(value);
      ok = rule.week_start >= 0;
    } else {
      // The name comes straight from the input and can have any length, so the message quotes at
      // most twenty characters of it.
      return invalid("unknown part " + std::string(name.substr(0, 20)));
    }
    if (!ok) return invalid("bad value of " + std::string(name));
  }
  // FREQ is the one part that is required; the others keep the defaults of RecurrenceRule when
  // absent.
  if (!has_freq) return invalid("no FREQ");
  Status combined = check_combinations(rule, has_until);
  if (!combined) return combined.error();
  return rule;
}

}  // namespace velmot::calendar::ical

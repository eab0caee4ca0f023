#include "calendar/ical/rrule_expand.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <vector>

#include "calendar/zones/civil_time.h"

namespace velmot::calendar::ical {

using namespace zones;  // wall-clock arithmetic and placing times in zones
namespace {

constexpr std::int64_t kDay = 86400;
// Years past this end any expansion; dates of feeds have four-digit years.
constexpr std::int64_t kLastYear = 200000;

std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

struct DayFacts {
  int year, month, month_day, weekday, year_day, year_length, month_length;
};

DayFacts facts_of(std::int64_t day) {
  const CivilDate date = civil_from_days(day);
  DayFacts f{};
  f.year = date.year;
  f.month = date.month;
  f.month_day = date.day;
  f.weekday = weekday_of_day(day);
  f.year_day = static_cast<int>(day - days_from_civil({date.year, 1, 1})) + 1;
  f.year_length = is_leap_year(date.year) ? 366 : 365;
  f.month_length = days_in_month(date.year, date.month);
  return f;
}

// Which days a rule allows: the BYMONTH, BYWEEKNO, BYYEARDAY, BYMONTHDAY and BYDAY parts taken
// together, with the day DTSTART implies where the rule names none (RFC 5545 section 3.3.10:
// what the rule leaves open comes from DTSTART). Expanding and limiting both reduce to this
// intersection once the period fixes the days it spans.
class DayFilter {
 public:
  DayFilter(const RecurrenceRule& rule, const CivilDateTime& start) : week_start_(rule.week_start) {
    for (int m : rule.by_month) months_.set(static_cast<std::size_t>(m));
    for (int d : rule.by_month_day)
      (d > 0 ? month_day_pos_ : month_day_neg_).set(static_cast<std::size_t>(std::abs(d)));
    for (int d : rule.by_year_day) (d > 0 ? year_day_pos_ : year_day_neg_).set(static_cast<std::size_t>(std::abs(d)));
    for (int w : rule.by_week_no) (w > 0 ? week_pos_ : week_neg_).set(static_cast<std::size_t>(std::abs(w)));
    for (const WeekdayNum& d : rule.by_day) {
      const auto wd = static_cast<std::size_t>(d.weekday);
      if (d.ordinal == 0) {
        weekdays_.set(wd);
      } else {
        (d.ordinal > 0 ? ordinal_pos_[wd] : ordinal_neg_[wd]).set(static_cast<std::size_t>(std::abs(d.ordinal)));
        has_ordinals_ = true;
      }
    }
    ordinal_in_month_ = rule.freq == Frequency::monthly || (rule.freq == Frequency::yearly && !rule.by_month.empty());
    const bool names_a_day =
        !rule.by_week_no.empty() || !rule.by_year_day.empty() || !rule.by_month_day.empty() || !rule.by_day.empty();
    const int start_weekday = weekday(start.date);
    switch (rule.freq) {
      case Frequency::yearly:
        if (!names_a_day) {
          if (months_.none()) months_.set(static_cast<std::size_t>(start.date.month));
          month_day_pos_.set(static_cast<std::size_t>(start.date.day));
        } else if (rule.by_year_day.empty() && rule.by_month_day.empty() && rule.by_day.empty()) {
          weekdays_.set(static_cast<std::size_t>(start_weekday));  // BYWEEKNO alone
        }
        break;
      case Frequency::monthly:
        if (rule.by_month_day.empty() && rule.by_day.empty()) {
          month_day_pos_.set(static_cast<std::size_t>(start.date.day));
        }
        break;
      case Frequency::weekly:
        if (rule.by_day.empty()) weekdays_.set(static_cast<std::size_t>(start_weekday));
        break;
      default: break;
    }
    has_months_ = months_.any();
    has_month_days_ = month_day_pos_.any() || month_day_neg_.any();
    has_year_days_ = year_day_pos_.any() || year_day_neg_.any();
    has_weeks_ = week_pos_.any() || week_neg_.any();
    has_weekdays_ = weekdays_.any();
    allows_every_day_ = months_.none() && month_day_pos_.none() && month_day_neg_.none() && year_day_pos_.none() &&
                        year_day_neg_.none() && week_pos_.none() && week_neg_.none() && weekdays_.none() &&
                        !has_ordinals_;
  }

  bool allows_month(int month) const { return months_.none() || months_.test(static_cast<std::size_t>(month)); }
  // For a weekly rule, whose days BYMONTH and the weekdays alone limit.
  bool weekday_allowed(int weekday) const { return weekdays_.test(static_cast<std::size_t>(weekday)); }
  bool allows_every_day() const { return allows_every_day_; }

  // The days of `year` it allows, by day of the year from 0. Years of the same length whose
  // 1 January is the same weekday get the same answer.
  std::bitset<366> allowed_in_year(int year) const {
    std::bitset<366> out;
    const std::int64_t first = days_from_civil({year, 1, 1});
    DayFacts f = facts_of(first);
    for (int i = 0; i < f.year_length; ++i) {
      if (matches(first + i, f)) out.set(static_cast<std::size_t>(i));
      ++f.year_day;
      f.weekday = (f.weekday + 1) % 7;
      if (++f.month_day > f.month_length && f.month < 12) {
        f.month_day = 1;
        f.month_length = days_in_month(year, ++f.month);
      }
    }
    return out;
  }

  bool matches(std::int64_t day) const {
    if (allows_every_day_) return true;
    if (day == cached_day_) return cached_result_;
    cached_day_ = day;
    cached_result_ = matches(day, facts_of(day));
    return cached_result_;
  }

  // The same for a day whose facts the caller already has.
  bool matches(std::int64_t day, const DayFacts& f) const {
    if (allows_every_day_) return true;
    if (has_months_ && !months_.test(static_cast<std::size_t>(f.month))) return false;
    if (has_month_days_ && !month_day_pos_.test(static_cast<std::size_t>(f.month_day)) &&
        !month_day_neg_.test(static_cast<std::size_t>(f.month_length - f.month_day + 1))) {
      return false;
    }
    if (has_year_days_ && !year_day_pos_.test(static_cast<std::size_t>(f.year_day)) &&
        !year_day_neg_.test(static_cast<std::size_t>(f.year_length - f.year_day + 1))) {
      return false;
    }
    if (has_weekdays_ || has_ordinals_) {
      const auto wd = static_cast<std::size_t>(f.weekday);
      if (!weekdays_.test(wd)) {
        const int pos = ordinal_in_month_ ? f.month_day : f.year_day;
        const int length = ordinal_in_month_ ? f.month_length : f.year_length;
        if (!ordinal_pos_[wd].test(static_cast<std::size_t>((pos - 1) / 7 + 1)) &&
            !ordinal_neg_[wd].test(static_cast<std::size_t>((length - pos) / 7 + 1))) {
          return false;
        }
      }
    }
    // The week number last: it costs the most.
    if (has_weeks_) {
      const auto [number, weeks] = week_number(day, f.year);
      if (!week_pos_.test(static_cast<std::size_t>(number)) &&
          !week_neg_.test(static_cast<std::size_t>(weeks - number + 1))) {
        return false;
      }
    }
    return true;
  }

 private:
  // Week 1 is the first week, starting on WKST, with at least four days of the year: the one
  // holding 4 January.
  std::int64_t first_week_start(int year) const {
    const std::int64_t jan4 = days_from_civil({year, 1, 4});
    return jan4 - floor_mod(weekday_of_day(jan4) - week_start_, 7);
  }

  // The day's week number and the number of weeks of the week-year it belongs to. The first
  // weeks around a year are worked out once for the days of that year.
  std::pair<int, int> week_number(std::int64_t day, int year) const {
    if (year != week_year_) {
      week_year_ = year;
      for (int i = 0; i < 4; ++i) week_starts_[static_cast<std::size_t>(i)] = first_week_start(year - 1 + i);
    }
    std::int64_t begin = week_starts_[1];
    std::int64_t next = week_starts_[2];
    if (day < begin) {
      next = begin;
      begin = week_starts_[0];
    } else if (day >= next) {
      begin = next;
      next = week_starts_[3];
    }
    return {static_cast<int>((day - begin) / 7) + 1, static_cast<int>((next - begin) / 7)};
  }

  int week_start_;
  std::bitset<13> months_;
  std::bitset<32> month_day_pos_, month_day_neg_;
  std::bitset<367> year_day_pos_, year_day_neg_;
  std::bitset<54> week_pos_, week_neg_;
  std::bitset<7> weekdays_;
  std::array<std::bitset<54>, 7> ordinal_pos_{}, ordinal_neg_{};
  bool has_ordinals_ = false;
  // Which parts limit the days, found once: a day's test runs for every day of a period.
  bool has_months_ = false, has_month_days_ = false, has_year_days_ = false, has_weeks_ = false, has_weekdays_ = false;
  bool ordinal_in_month_ = false;
  bool allows_every_day_ = false;
  mutable std::int64_t cached_day_ = INT64_MIN;
  mutable bool cached_result_ = false;
  mutable int week_year_ = INT32_MIN;                  // the year week_starts_ was made for
  mutable std::array<std::int64_t, 4> week_starts_{};  // first_week_start of that year - 1 .. + 2
};

// The rule's values of one time level, or DTSTART's when the rule names none. A second 60 never
// exists on a wall clock, so a list of only that leaves no candidates.
std::vector<int> sorted_unique(std::vector<int> values, int fallback, int limit) {
  if (values.empty()) values.push_back(fallback);
  std::erase_if(values, [limit](int v) { return v >= limit; });
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

std::bitset<60> mask_of(const std::vector<int>& values) {
  std::bitset<60> mask;
  for (int v : values) {
    if (v < 60) mask.set(static_cast<std::size_t>(v));
  }
  return mask;
}

// The candidates of one period: every day of `days` at every time of hours x minutes x seconds,
// which in that order is already sorted; BYSETPOS picks positions of that sequence.
struct PeriodSet {
  const std::vector<std::int64_t>* days = nullptr;
  const std::vector<int>* hours = nullptr;
  const std::vector<int>* minutes = nullptr;
  const std::vector<int>* seconds = nullptr;
  const std::vector<std::int64_t>* picked = nullptr;  // positions chosen by BYSETPOS, ascending

  std::int64_t candidates() const {
    return static_cast<std::int64_t>(days->size() * hours->size() * minutes->size() * seconds->size());
  }
  std::int64_t size() const { return picked ? static_cast<std::int64_t>(picked->size()) : candidates(); }
  std::int64_t at(std::int64_t i) const {
    std::int64_t k = picked ? (*picked)[static_cast<std::size_t>(i)] : i;
    const auto ns = static_cast<std::int64_t>(seconds->size());
    const auto nm = static_cast<std::int64_t>(minutes->size());
    const auto nh = static_cast<std::int64_t>(hours->size());
    const int s = (*seconds)[static_cast<std::size_t>(k % ns)];
    k /= ns;
    const int m = (*minutes)[static_cast<std::size_t>(k % nm)];
    k /= nm;
    const int h = (*hours)[static_cast<std::size_t>(k % nh)];
    const std::int64_t d = (*days)[static_cast<std::size_t>(k / nh)];
    return d * kDay + h * 3600 + m * 60 + s;
  }
  // The first position whose value is greater than `t`.
  std::int64_t first_after(std::int64_t t) const {
    std::int64_t lo = 0, hi = size();
    while (lo < hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (at(mid) > t)
        hi = mid;
      else
        lo = mid + 1;
    }
    return lo;
  }
};

class Expander {
 public:
  Expander(const RecurrenceRule& rule, const RuleExpansion& request, const std::function<bool(std::int64_t)>& emit)
      : rule_(rule),
        req_(request),
        emit_(emit),
        start_civil_(civil_from_seconds(request.start)),
        filter_(rule, start_civil_) {
    const bool sub_daily =
        rule.freq == Frequency::hourly || rule.freq == Frequency::minutely || rule.freq == Frequency::secondly;
    hours_ = sorted_unique(rule.by_hour, start_civil_.hour, 24);
    minutes_ = sorted_unique(rule.by_minute, start_civil_.minute, 60);
    seconds_ = sorted_unique(rule.by_second, start_civil_.second, 60);
    set_pos_.assign(rule.by_set_pos.begin(), rule.by_set_pos.end());
    std::sort(set_pos_.begin(), set_pos_.end());
    set_pos_.erase(std::unique(set_pos_.begin(), set_pos_.end()), set_pos_.end());
    for (int month = 1; month <= 12; ++month) {
      if (filter_.allows_month(month)) year_period_days_ += 31;  // only those months are looked at
    }
    hour_ok_ = mask_of(rule.by_hour);
    minute_ok_ = mask_of(rule.by_minute);
    second_ok_ = mask_of(rule.by_second);
    if (sub_daily) {
      unit_ = rule.freq == Frequency::hourly ? 3600 : rule.freq == Frequency::minutely ? 60 : 1;
      step_ = rule.interval * unit_;
      t0_ = request.start - floor_mod(request.start, unit_);
    }
    if (rule.until) {
      switch (rule.until->kind) {
        case DateValue::Kind::date: until_ = (days_from_civil(rule.until->wall.date) + 1) * kDay - 1; break;
        case DateValue::Kind::utc:
          until_unix_ = true;
          until_ = seconds_from_civil(rule.until->wall);
          break;
        default: until_ = seconds_from_civil(rule.until->wall); break;
      }
    }
  }

  bool run() {
    produced_ = 1;  // DTSTART
    if (req_.start >= req_.window_first && req_.start <= req_.window_last && !emit_(req_.start)) return true;
    if (req_.window_last <= req_.start || hours_.empty() || minutes_.empty() || seconds_.empty()) return true;
    if (unit_ != 0) {
      run_sub_daily();
    } else {
      run_daily_or_longer();
    }
    return !refused_;
  }

 private:
  // ---- periods of a day or longer ----

  void run_daily_or_longer() {
    const std::int64_t start_day = floor_div(req_.start, kDay);
    PeriodSet set;
    set.days = &days_;
    set.hours = &hours_;
    set.minutes = &minutes_;
    set.seconds = &seconds_;
    std::int64_t n = 0;
    if (req_.window_first > req_.start) {
      const std::int64_t target = first_period_near(floor_div(req_.window_first, kDay));
      const bool by_days = rule_.freq == Frequency::daily || (rule_.freq == Frequency::weekly && set_pos_.empty());
      if (!rule_.count) {
        n = target;
      } else if (!(by_days ? count_days_ahead(target, start_day, set, n) : count_ahead(target, start_day, set, n))) {
        return;
      }
    }
    const std::int64_t first_window_day = floor_div(req_.window_first, kDay);
    const bool long_periods = rule_.freq == Frequency::yearly || rule_.freq == Frequency::monthly;
    for (;; ++n) {
      if (long_periods && n > 0 && rule_.count && month_index(n + 1) < kLastYear * 12 &&
          first_day_of_month(month_index(n + 1)) <= first_window_day) {  // wholly before the window
        produced_ += counted_period_size(n);
        if (refused_ || produced_ >= *rule_.count) return;
        continue;
      }
      std::int64_t first_day = 0;
      if (!fill_period(n, start_day, first_day)) return;
      if (first_day * kDay > req_.window_last) return;
      if (days_.empty()) continue;
      if (n > 0 && days_.back() < first_window_day) {  // only counted: all after DTSTART, before the window
        produced_ += period_size();
        if (rule_.count && produced_ >= *rule_.count) return;
        continue;
      }
      if (!emit_period(set)) return;
    }
  }

  // The occurrences of the period whose days `days_` holds.
  std::uint64_t period_size() {
    const std::int64_t candidates =
        static_cast<std::int64_t>(days_.size() * hours_.size() * minutes_.size() * seconds_.size());
    return static_cast<std::uint64_t>(picked_count(candidates));
  }

  // The calendar repeats itself every 400 years (146097 days, a whole number of weeks), so
  // every run of this many periods after the first holds the same number of occurrences.
  std::int64_t cycle_periods() const {
    const std::int64_t cycle = rule_.freq == Frequency::yearly    ? 400
                               : rule_.freq == Frequency::monthly ? 4800
                               : rule_.freq == Frequency::weekly  ? 146097 / 7
                                                                  : 146097;
    return cycle / std::gcd(cycle, rule_.interval);
  }

  // With a COUNT and a window past DTSTART: walks DTSTART's period and counts the periods after
  // it up to `target`, which lie wholly before the window, leaving `n` at `target`. Periods a
  // cycle apart hold the same, so no more than one cycle is ever looked at: the whole cycles by
  // the sum over one, the rest by the sum over its first periods. False when the count runs
  // out before the window.
  bool count_ahead(std::int64_t target, std::int64_t start_day, PeriodSet& set, std::int64_t& n) {
    if (target <= 1) return true;
    std::int64_t first_day = 0;
    if (!fill_period(0, start_day, first_day)) return false;
    if (!days_.empty() && !emit_period(set)) return false;
    const std::int64_t cycle = cycle_periods();
    const std::int64_t before = target - 1;  // periods 1 .. target - 1
    const std::int64_t rest = before % cycle;
    const std::int64_t looked_at = std::min(before, cycle);
    std::uint64_t per_cycle = 0;
    std::uint64_t in_rest = 0;
    // Without BYMONTH every week after DTSTART's allows the same days.
    const bool same_weeks = rule_.freq == Frequency::weekly && rule_.by_month.empty();
    if (rule_.freq == Frequency::yearly || rule_.freq == Frequency::monthly) {
      per_cycle = count_long_periods(looked_at, rest, in_rest);
      if (refused_) return false;
    }
    if (same_weeks) {
      if (!spend(1) || !fill_period(1, start_day, first_day)) return false;
      per_cycle = days_.empty() ? 0 : period_size();
      in_rest = per_cycle * static_cast<std::uint64_t>(rest);
      per_cycle *= static_cast<std::uint64_t>(looked_at);
    } else if (rule_.freq == Frequency::weekly) {
      per_cycle = count_weeks(looked_at);
      in_rest = count_weeks(rest);
      if (refused_) return false;
    }
    if (before <= cycle) {
      produced_ += per_cycle;
    } else {
      if (rest == 0) in_rest = 0;
      const auto whole = static_cast<std::uint64_t>(before / cycle);
      produced_ += whole > UINT64_MAX / std::max<std::uint64_t>(per_cycle, 1) ? UINT64_MAX : per_cycle * whole;
      produced_ = in_rest > UINT64_MAX - produced_ ? UINT64_MAX : produced_ + in_rest;
    }
    if (produced_ >= *rule_.count) return false;
    n = target;
    return true;
  }

  // The occurrences of weekly periods 1 .. `last` after DTSTART's, a month at a time. A weekly
  // rule limits days by their month and weekday alone, so every week of a month holds the
  // same, and a week across two months what the part in each allows.
  std::uint64_t count_weeks(std::int64_t last) {
    const std::int64_t first_week = week_of(floor_div(req_.start, kDay));
    const std::int64_t step = 7 * rule_.interval;
    std::uint64_t total = 0;
    for (std::int64_t k = 1; k <= last;) {
      if (!spend(1)) return total;
      const std::int64_t first = first_week + k * step;
      const CivilDate date = civil_from_days(first);
      const std::int64_t next_month =
          days_from_civil(date.month == 12 ? CivilDate{date.year + 1, 1, 1} : CivilDate{date.year, date.month + 1, 1});
      const bool here = filter_.allows_month(date.month);
      const bool next = filter_.allows_month(date.month == 12 ? 1 : date.month + 1);
      if (first + 7 > next_month) {  // across the two months
        total += week_size(static_cast<int>(next_month - first), here, next, first);
        ++k;
        continue;
      }
      // The weeks from k on that lie wholly inside this month.
      const std::int64_t inside = std::min(last, floor_div(next_month - 7 - first_week, step));
      total += week_size(7, here, here, first) * static_cast<std::uint64_t>(inside - k + 1);
      k = inside + 1;
    }
    return total;
  }

  // The occurrences of the week from `first` whose first `split` days lie in a month of which
  // the rule allows days when `here`, the rest in one allowed when `next`; found once.
  std::uint64_t week_size(int split, bool here, bool next, std::int64_t first) {
    const std::size_t key = static_cast<std::size_t>((split - 1) * 4 + (here ? 2 : 0) + (next ? 1 : 0));
    if (week_sizes_[key] != kUnknownSize) return week_sizes_[key];
    std::int64_t days = 0;
    for (int i = 0; i < 7; ++i) {
      if ((i < split ? here : next) && filter_.weekday_allowed(weekday_of_day(first + i))) ++days;
    }
    const std::int64_t candidates = days * static_cast<std::int64_t>(hours_.size() * minutes_.size() * seconds_.size());
    week_sizes_[key] = static_cast<std::uint64_t>(picked_count(candidates));
    return week_sizes_[key];
  }

  // DTSTART's period is walked; the periods after it up to `target` lie wholly before the
  // window and are counted by their days. False when the count runs out before the window.
  bool count_days_ahead(std::int64_t target, std::int64_t start_day, PeriodSet& set, std::int64_t& n) {
    if (target <= 1) return true;
    std::int64_t first_day = 0;
    if (!fill_period(0, start_day, first_day)) return false;
    if (!days_.empty() && !emit_period(set)) return false;
    const std::int64_t period_days = (rule_.freq == Frequency::weekly ? 7 : 1) * rule_.interval;
    produced_ += count_days(first_day + period_days, first_day + target * period_days);
    if (refused_ || produced_ >= *rule_.count) return false;
    n = target;
    return true;
  }

  // The month of period `n` of a yearly (its January) or monthly rule, as year * 12 + month - 1.
  std::int64_t month_index(std::int64_t n) const {
    const CivilDate start = start_civil_.date;
    if (rule_.freq == Frequency::yearly) return (start.year + n * rule_.interval) * 12;
    return static_cast<std::int64_t>(start.year) * 12 + (start.month - 1) + n * rule_.interval;
  }
  static std::int64_t first_day_of_month(std::int64_t index) {
    return days_from_civil({static_cast<int>(floor_div(index, 12)), static_cast<int>(floor_mod(index, 12)) + 1, 1});
  }

  // The occurrences of a yearly or monthly period after DTSTART's: periods of the same length
  // that begin on the same weekday (for months, the same month; for years, after a year of the
  // same length, which decides the week numbers of early January) hold the same number.
  std::uint64_t counted_period_size(std::int64_t n) {
    const std::int64_t index = month_index(n);
    return size_of_kind(period_kind(index, first_day_of_month(index)), n);
  }

  // The kind of the period that begins on `first`, the first day of month `index`.
  std::size_t period_kind(std::int64_t index, std::int64_t first) const {
    const int year = static_cast<int>(floor_div(index, 12));
    const int month = static_cast<int>(floor_mod(index, 12)) + 1;
    if (rule_.freq == Frequency::yearly) {
      return static_cast<std::size_t>(((is_leap_year(year) ? 1 : 0) * 2 + (is_leap_year(year - 1) ? 1 : 0)) * 7 +
                                      weekday_of_day(first));
    }
    return static_cast<std::size_t>(((month - 1) * 2 + (month == 2 && is_leap_year(year) ? 1 : 0)) * 7 +
                                    weekday_of_day(first));
  }

  // The size of period `n`, of that kind, found once.
  std::uint64_t size_of_kind(std::size_t kind, std::int64_t n) {
    if (period_sizes_[kind] != kUnknownSize) return period_sizes_[kind];
    std::int64_t first_day = 0;
    if (!fill_period(n, floor_div(req_.start, kDay), first_day)) return 0;
    const std::uint64_t size = days_.empty() ? 0 : period_size();
    period_sizes_[kind] = size;
    return size;
  }

  // Counts the yearly or monthly periods 1 .. `last` after DTSTART's, stepping the first day of
  // each from the one before; the sum of the first `part` of them goes to `in_part`.
  std::uint64_t count_long_periods(std::int64_t last, std::int64_t part, std::uint64_t& in_part) {
    std::int64_t index = month_index(1);
    std::int64_t first = first_day_of_month(index);
    const std::int64_t step = rule_.freq == Frequency::yearly ? 12 * rule_.interval : rule_.interval;
    std::uint64_t total = 0;
    for (std::int64_t k = 1; k <= last; ++k) {
      if (k == part + 1) in_part = total;
      if (!spend(1)) return total;
      total += size_of_kind(period_kind(index, first), k);
      if (refused_) return total;
      if (step > 12) {
        index += step;
        first = first_day_of_month(index);
        continue;
      }
      for (std::int64_t m = 0; m < step; ++m, ++index) {
        first += days_in_month(static_cast<int>(floor_div(index, 12)), static_cast<int>(floor_mod(index, 12)) + 1);
      }
    }
    if (last == part) in_part = total;
    return total;
  }

  // ---- counting days before the window ----

  // The allowed days of a year, worked out once for each kind of year (its length and the
  // weekday of 1 January).
  const std::bitset<366>& year_pattern(int year) {
    const std::int64_t jan1 = days_from_civil({year, 1, 1});
    const std::size_t kind = (is_leap_year(year) ? 7u : 0u) + static_cast<std::size_t>(weekday_of_day(jan1));
    if (!year_patterns_[kind]) {
      spend(366);
      year_patterns_[kind] = filter_.allowed_in_year(year);
    }
    return *year_patterns_[kind];
  }

  // Where the periods stand on 1 January of a year, which with the year's kind fixes what the
  // year holds: the day of the first period (daily), the day within the cycle of weeks
  // (weekly), or the first period's time after midnight (shorter periods).
  std::int64_t phase_at(std::int64_t jan1) const {
    switch (rule_.freq) {
      case Frequency::daily: return floor_mod(floor_div(req_.start, kDay) - jan1, rule_.interval);
      case Frequency::weekly:
        if (rule_.interval == 1) return 0;  // every week is a period
        return floor_mod(jan1 - week_of(floor_div(req_.start, kDay)), 7 * rule_.interval);
      default: return floor_mod(t0_ - jan1 * kDay, step_);
    }
  }

  // The occurrences on the days [first, end), which must lie after DTSTART's period and before
  // the window: whole years by their kind and phase, the ends by their days.
  std::uint64_t count_days(std::int64_t first, std::int64_t end) {
    std::uint64_t total = 0;
    for (int year = civil_from_days(first).year;; ++year) {
      const std::int64_t jan1 = days_from_civil({year, 1, 1});
      if (jan1 >= end || !spend(1)) return total;
      const std::int64_t length = is_leap_year(year) ? 366 : 365;
      const std::int64_t lo = std::max<std::int64_t>(first - jan1, 0);
      const std::int64_t hi = std::min<std::int64_t>(end - jan1, length);
      const std::int64_t phase = phase_at(jan1);
      if (lo > 0 || hi < length) {
        total += count_in_year(year, phase, lo, hi);
        continue;
      }
      const std::int64_t key = phase * 14 + (length - 365) * 7 + weekday_of_day(jan1);
      const auto found = year_counts_.find(key);
      if (found != year_counts_.end()) {
        total += found->second;
      } else {
        const std::uint64_t count = count_in_year(year, phase, 0, length);
        year_counts_.emplace(key, count);
        total += count;
      }
    }
  }

  // The occurrences on the days [lo, hi) of a year (counted from 0 on 1 January).
  std::uint64_t count_in_year(int year, std::int64_t phase, std::int64_t lo, std::int64_t hi) {
    const std::bitset<366>& allowed = year_pattern(year);
    auto allowed_in = [&allowed](std::int64_t from, std::int64_t to) {
      return static_cast<std::uint64_t>(
          ((allowed >> static_cast<std::size_t>(from)) << static_cast<std::size_t>(366 - (to - from))).count());
    };
    const auto times = static_cast<std::int64_t>(hours_.size() * minutes_.size() * seconds_.size());
    std::uint64_t days = 0;
    switch (rule_.freq) {
      case Frequency::daily:
        if (rule_.interval == 1) {
          days = allowed_in(lo, hi);
        } else {
          std::int64_t i = lo + floor_mod(phase - lo, rule_.interval);
          spend(static_cast<std::uint64_t>((hi - lo) / rule_.interval + 1));
          for (; i < hi; i += rule_.interval) days += allowed.test(static_cast<std::size_t>(i)) ? 1 : 0;
        }
        return days * static_cast<std::uint64_t>(picked_count(times));
      case Frequency::weekly: {
        // Days whose place in the cycle of 7 * INTERVAL days falls in its first week.
        const std::int64_t cycle = 7 * rule_.interval;
        if (rule_.interval == 1) days = allowed_in(lo, hi);
        for (std::int64_t i = lo; rule_.interval > 1 && i < hi;) {
          const std::int64_t place = floor_mod(phase + i, cycle);
          if (place >= 7) {
            i += cycle - place;
            continue;
          }
          const std::int64_t run_end = std::min(hi, i + 7 - place);
          spend(1);
          days += allowed_in(i, run_end);
          i = run_end;
        }
        return days * static_cast<std::uint64_t>(times);
      }
      default: {
        if (kDay % step_ == 0) return allowed_in(lo, hi) * occurrences_in_day(phase);
        if (filter_.allows_every_day() && rule_.by_hour.empty() && (unit_ > 60 || rule_.by_minute.empty()) &&
            (unit_ > 1 || rule_.by_second.empty())) {
          // Nothing limits the periods: those starting on the days [lo, hi), by arithmetic.
          const auto before = [&](std::int64_t t) { return t <= phase ? 0 : ceil_div(t - phase, step_); };
          return static_cast<std::uint64_t>(before(hi * kDay) - before(lo * kDay)) *
                 static_cast<std::uint64_t>(picked_count(candidates_per_period()));
        }
        std::uint64_t total = 0;
        // _Find_next (libstdc++, in every build here) visits only the allowed days.
        for (auto i = static_cast<std::int64_t>(lo == 0 ? allowed._Find_first()
                                                        : allowed._Find_next(static_cast<std::size_t>(lo - 1)));
             i < hi; i = static_cast<std::int64_t>(allowed._Find_next(static_cast<std::size_t>(i)))) {
          if (!spend(1)) return total;
          total += occurrences_in_day(floor_mod(phase - i * kDay, step_));
        }
        return total;
      }
    }
  }

  std::int64_t first_period_near(std::int64_t day) const {
    const CivilDate start = start_civil_.date;
    const CivilDate target = civil_from_days(day);
    std::int64_t periods = 0;
    switch (rule_.freq) {
      case Frequency::yearly: periods = target.year - start.year; break;
      case Frequency::monthly:
        periods = (static_cast<std::int64_t>(target.year) * 12 + target.month) -
                  (static_cast<std::int64_t>(start.year) * 12 + start.month);
        break;
      case Frequency::weekly: periods = floor_div(day - week_of(floor_div(req_.start, kDay)), 7); break;
      default: periods = day - floor_div(req_.start, kDay); break;
    }
    return std::max<std::int64_t>(0, floor_div(periods, rule_.interval));
  }

  std::int64_t week_of(std::int64_t day) const { return day - floor_mod(weekday_of_day(day) - rule_.week_start, 7); }

  // Collects the allowed days of period `n`; false when the period lies past any date.
  bool fill_period(std::int64_t n, std::int64_t start_day, std::int64_t& first_day) {
    days_.clear();
    if (!spend(rule_.freq == Frequency::yearly    ? year_period_days_
               : rule_.freq == Frequency::monthly ? 31
               : rule_.freq == Frequency::weekly  ? 7
                                                  : 1))
      return false;
    const CivilDate start = start_civil_.date;
    switch (rule_.freq) {
      case Frequency::yearly: {
        const std::int64_t year = start.year + n * rule_.interval;
        if (year > kLastYear) return false;
        first_day = days_from_civil({static_cast<int>(year), 1, 1});
        for (int month = 1; month <= 12; ++month) {
          if (filter_.allows_month(month)) add_month(static_cast<int>(year), month);
        }
        return true;
      }
      case Frequency::monthly: {
        const std::int64_t index = static_cast<std::int64_t>(start.year) * 12 + (start.month - 1) + n * rule_.interval;
        const std::int64_t year = floor_div(index, 12);
        if (year > kLastYear) return false;
        const int month = static_cast<int>(floor_mod(index, 12)) + 1;
        first_day = days_from_civil({static_cast<int>(year), month, 1});
        if (filter_.allows_month(month)) add_month(static_cast<int>(year), month);
        return true;
      }
      case Frequency::weekly: {
        first_day = week_of(start_day) + n * 7 * rule_.interval;
        if (first_day > kLastYear * 366) return false;
        for (std::int64_t d = first_day; d < first_day + 7; ++d) {
          if (filter_.matches(d)) days_.push_back(d);
        }
        return true;
      }
      default: {
        first_day = start_day + n * rule_.interval;
        if (first_day > kLastYear * 366) return false;
        if (filter_.matches(first_day)) days_.push_back(first_day);
        return true;
      }
    }
  }

  // Steps the facts along the month instead of converting every day afresh.
  void add_month(int year, int month) {
    const std::int64_t first = days_from_civil({year, month, 1});
    DayFacts f = facts_of(first);
    for (std::int64_t d = first; f.month_day <= f.month_length; ++d) {
      if (filter_.matches(d, f)) days_.push_back(d);
      ++f.month_day;
      ++f.year_day;
      f.weekday = (f.weekday + 1) % 7;
    }
  }

  // ---- periods shorter than a day ----

  // Every period shorter than a day that passes the limits has this many candidates.
  std::int64_t candidates_per_period() const {
    return static_cast<std::int64_t>(rule_.freq == Frequency::hourly     ? minutes_.size() * seconds_.size()
                                     : rule_.freq == Frequency::minutely ? seconds_.size()
                                                                         : 1);
  }

  void run_sub_daily() {
    if (picked_count(candidates_per_period()) == 0) return;  // BYSETPOS picks none of them
    std::int64_t n = 0;
    const std::int64_t first_window_day = floor_div(req_.window_first, kDay);
    const std::int64_t start_day = floor_div(req_.start, kDay);
    if (!rule_.count) {
      if (req_.window_first > t0_) n = floor_div(req_.window_first - t0_, step_);
    } else if (first_window_day > start_day + 1) {
      // Walks DTSTART's own period, counts the rest of its day and the days up to the window's
      // first day, and expands from there.
      if (!run_periods(n, t0_ + 1)) return;
      if (filter_.matches(start_day)) {
        produced_ += occurrences_in_day_from(floor_mod(t0_ - start_day * kDay, step_), t0_ + step_ - start_day * kDay);
      }
      produced_ += count_days(start_day + 1, first_window_day);
      if (refused_ || produced_ >= *rule_.count) return;
      n = ceil_div(first_window_day * kDay - t0_, step_);
    }
    run_periods(n, INT64_MAX);
  }

  // Expands the periods from `n` while they start before `end`; false once the expansion is over.
  bool run_periods(std::int64_t& n, std::int64_t end) {
    std::vector<int> hour(1), minute(1), second(1);
    PeriodSet set;
    set.days = &days_;
    set.hours = &hour;
    set.minutes = rule_.freq == Frequency::hourly ? &minutes_ : &minute;
    set.seconds = rule_.freq == Frequency::secondly ? &second : &seconds_;
    const std::int64_t start_day = floor_div(req_.start, kDay);
    for (;;) {
      const std::int64_t t = t0_ + n * step_;
      if (t > req_.window_last) return false;
      if (t >= end) return true;
      if (!spend(1)) return false;
      const std::int64_t day = floor_div(t, kDay);
      const std::int64_t in_day = t - day * kDay;
      const int h = static_cast<int>(in_day / 3600);
      const int m = static_cast<int>(in_day / 60 % 60);
      const int s = static_cast<int>(in_day % 60);
      if (!filter_.matches(day)) {
        n = next_period_from(n, (day + 1) * kDay);
        continue;
      }
      // A whole excluded day is passed over; for a COUNT its occurrences are counted, which
      // DTSTART's own day (whose first period may hold candidates before DTSTART) leaves to the
      // plain walk.
      if (excluded(day) && (!rule_.count || (day != start_day && in_day < step_))) {
        if (rule_.count) {
          produced_ += occurrences_in_day(in_day);
          if (produced_ >= *rule_.count) return false;
        }
        n = next_period_from(n, (day + 1) * kDay);
        continue;
      }
      if (!rule_.by_hour.empty() && !hour_ok_.test(static_cast<std::size_t>(h))) {
        n = next_period_from(n, day * kDay + next_allowed(hour_ok_, h, 24) * 3600);
        continue;
      }
      if (unit_ <= 60 && !rule_.by_minute.empty() && !minute_ok_.test(static_cast<std::size_t>(m))) {
        n = next_period_from(n, day * kDay + h * 3600 + next_allowed(minute_ok_, m, 60) * 60);
        continue;
      }
      if (unit_ == 1 && !rule_.by_second.empty() && !second_ok_.test(static_cast<std::size_t>(s))) {
        n = next_period_from(n, day * kDay + h * 3600 + m * 60 + next_allowed(second_ok_, s, 60));
        continue;
      }
      days_.assign(1, day);
      hour[0] = h;
      minute[0] = m;
      second[0] = s;
      if (!emit_period(set)) return false;
      ++n;
    }
  }

  // The next value after `v` that the mask allows, or `end` (the next larger unit) if none.
  static int next_allowed(const std::bitset<60>& mask, int v, int end) {
    for (int next = v + 1; next < end; ++next) {
      if (mask.test(static_cast<std::size_t>(next))) return next;
    }
    return end;
  }

  std::int64_t next_period_from(std::int64_t n, std::int64_t t) const {
    return std::max(n + 1, ceil_div(t - t0_, step_));
  }

  // Occurrences of one allowed day whose first period starts `offset` seconds after midnight;
  // the same for every day with that offset, so it is computed once per offset.
  std::uint64_t occurrences_in_day(std::int64_t offset) {
    const auto found = per_offset_.find(offset);
    if (found != per_offset_.end()) return found->second;
    const std::uint64_t total = occurrences_in_day_from(offset, 0);
    per_offset_.emplace(offset, total);
    return total;
  }

  // The same for the periods that start `from` seconds after midnight or later.
  std::uint64_t occurrences_in_day_from(std::int64_t offset, std::int64_t from) {
    const std::uint64_t per_period = static_cast<std::uint64_t>(picked_count(candidates_per_period()));
    // The periods starting in [lo, hi) of the day, by arithmetic.
    auto periods_in = [&](std::int64_t lo, std::int64_t hi) {
      const auto before = [&](std::int64_t t) { return t <= offset ? 0 : ceil_div(t - offset, step_); };
      lo = std::max(lo, from);
      return lo >= hi ? 0 : static_cast<std::uint64_t>(before(hi) - before(lo));
    };
    const bool by_hour = !rule_.by_hour.empty();
    const bool by_minute = unit_ <= 60 && !rule_.by_minute.empty();
    const bool by_second = unit_ == 1 && !rule_.by_second.empty();
    std::uint64_t total = 0;
    if (by_second) {  // allowed seconds one by one
      if (!spend(static_cast<std::uint64_t>(kDay / step_ + 1))) return 0;
      for (std::int64_t t = offset + (from > offset ? ceil_div(from - offset, step_) * step_ : 0); t < kDay;
           t += step_) {
        const auto h = static_cast<std::size_t>(t / 3600);
        const auto m = static_cast<std::size_t>(t / 60 % 60);
        const auto sec = static_cast<std::size_t>(t % 60);
        if (by_hour && !hour_ok_.test(h)) continue;
        if (by_minute && !minute_ok_.test(m)) continue;
        if (second_ok_.test(sec)) total += per_period;
      }
      return total;
    }
    // Whole allowed minutes, hours or the whole day at a time.
    if (!spend(by_minute ? 1440 : 24)) return 0;
    for (std::int64_t h = 0; h < 24; ++h) {
      if (by_hour && !hour_ok_.test(static_cast<std::size_t>(h))) continue;
      if (!by_minute) {
        total += per_period * periods_in(h * 3600, (h + 1) * 3600);
        continue;
      }
      for (std::int64_t m = 0; m < 60; ++m) {
        if (minute_ok_.test(static_cast<std::size_t>(m))) {
          total += per_period * periods_in(h * 3600 + m * 60, h * 3600 + m * 60 + 60);
        }
      }
    }
    return total;
  }

  // ---- both ----

  std::int64_t picked_count(std::int64_t candidates) {
    if (set_pos_.empty()) return candidates;
    return static_cast<std::int64_t>(picks_for(candidates).size());
  }

  // The positions BYSETPOS picks from a period of this many candidates, worked out once for
  // each size.
  const std::vector<std::int64_t>& picks_for(std::int64_t candidates) {
    const auto [it, inserted] = picks_.try_emplace(candidates);
    if (!inserted) return it->second;
    std::vector<std::int64_t>& out = it->second;
    spend(set_pos_.size());
    for (int p : set_pos_) {
      const std::int64_t k = p > 0 ? p - 1 : candidates + p;
      if (k >= 0 && k < candidates) out.push_back(k);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  bool excluded(std::int64_t day) const { return req_.excluded_days && req_.excluded_days->contains(day); }

  // False, and the expansion refused, once the import's budget is spent.
  bool spend(std::uint64_t steps) {
    if (!req_.budget || req_.budget->spend(steps)) return true;
    refused_ = true;
    return false;
  }

  // Emits the occurrences of one period; false once the expansion is over.
  bool emit_period(PeriodSet& set) {
    set.picked = set_pos_.empty() ? nullptr : &picks_for(set.candidates());
    if (refused_) return false;
    const std::int64_t size = set.size();
    if (size == 0) return true;
    const std::int64_t after_start = set.at(0) > req_.start ? 0 : set.first_after(req_.start);
    if (set.at(size - 1) < req_.window_first) {  // wholly before the window: only counted
      produced_ += static_cast<std::uint64_t>(size - after_start);
      return !(rule_.count && produced_ >= *rule_.count);
    }
    std::int64_t i = std::max(after_start, set.first_after(req_.window_first - 1));
    if (rule_.count) {
      produced_ += static_cast<std::uint64_t>(i - after_start);  // passed over before the window
    }
    for (; i < size; ++i) {
      if (rule_.count && produced_ >= *rule_.count) return false;
      if (!spend(1)) return false;
      const std::int64_t v = set.at(i);
      if (v > req_.window_last) return false;
      if (rule_.until && (until_unix_ ? req_.to_unix(v) : v) > until_) return false;
      if (const std::int64_t day = floor_div(v, kDay); excluded(day)) {
        // Candidates are in order, so the day's last one comes just before the next day's first.
        const std::int64_t next_day = set.first_after((day + 1) * kDay - 1);
        produced_ += static_cast<std::uint64_t>(next_day - i);
        i = next_day - 1;
        continue;
      }
      ++produced_;
      if (!emit_(v)) return false;
    }
    return !(rule_.count && produced_ >= *rule_.count);
  }

  const RecurrenceRule& rule_;
  const RuleExpansion& req_;
  const std::function<bool(std::int64_t)>& emit_;
  const CivilDateTime start_civil_;
  DayFilter filter_;
  std::vector<int> hours_, minutes_, seconds_;
  std::vector<int> set_pos_;  // BYSETPOS, sorted, each once
  std::bitset<60> hour_ok_, minute_ok_, second_ok_;
  std::uint64_t year_period_days_ = 0;  // the days of a year's period that are looked at
  std::int64_t unit_ = 0;               // 0 for periods of a day or longer
  std::int64_t step_ = 0;
  std::int64_t t0_ = 0;
  bool until_unix_ = false;
  std::int64_t until_ = 0;
  std::uint64_t produced_ = 0;
  bool refused_ = false;
  std::vector<std::int64_t> days_;
  std::unordered_map<std::int64_t, std::uint64_t> per_offset_;
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> picks_;
  // counted_period_size by the kind of period: 28 kinds of year, 12 * 2 * 7 of month.
  static constexpr std::uint64_t kUnknownSize = UINT64_MAX;
  std::array<std::uint64_t, 168> period_sizes_ = make_unknown_sizes();
  static constexpr std::array<std::uint64_t, 168> make_unknown_sizes() {
    std::array<std::uint64_t, 168> sizes{};
    sizes.fill(kUnknownSize);
    return sizes;
  }
  std::unordered_map<std::int64_t, std::uint64_t> year_counts_;           // count_days
  std::array<std::uint64_t, 28> week_sizes_ = make_unknown_week_sizes();  // count_weeks, by split and months
  static constexpr std::array<std::uint64_t, 28> make_unknown_week_sizes() {
    std::array<std::uint64_t, 28> sizes{};
    sizes.fill(kUnknownSize);
    return sizes;
  }
  std::array<std::optional<std::bitset<366>>, 14> year_patterns_;
};

}  // namespace

bool expand_rule(const RecurrenceRule& rule, const RuleExpansion& request,
                 const std::function<bool(std::int64_t)>& emit) {
  return Expander(rule, request, emit).run();
}

}  // namespace velmot::calendar::ical

/*
 * Answers which UTC offset a feed's own zone has at an instant. make_observance turns the written
 * values into an Observance, and DefinedZone keeps a list of them. Each lookup goes through
 * year(), which gathers the onsets of one UTC year and the offset in force at its start, and keeps
 * the result in years_. The lookups are const but fill years_ and spend budget_ without a lock, so
 * one zone must not be used by two threads at once.
 */
#include "calendar/ical/defined_zone.h"

#include <algorithm>

#include "calendar/ical/ical_date.h"
#include "calendar/zones/local_mapping.h"

namespace velmot::calendar::ical {

using namespace zones;  // wall-clock arithmetic
namespace {

// Instants this far from the epoch are read as the nearest one, as the database's zones do.
constexpr std::int64_t kInstantLimit = 10'000'000'000'000;
constexpr std::int64_t kDay = 86400;
// A rule of a zone, whose onsets may skip a year (29 February) or several (INTERVAL), is looked
// for this many of its periods back before it counts as ended.
constexpr std::int64_t kPeriodsBack = 8;
constexpr std::int64_t kMostYearsBack = 4000;

// The limit is some 317,000 years either way, so the year of a clamped instant fits an int.
std::int64_t clamp_instant(std::int64_t t) { return std::clamp(t, -kInstantLimit, kInstantLimit); }

int year_of(std::int64_t unix_seconds) { return civil_from_seconds(unix_seconds).date.year; }

std::int64_t year_start(int year) { return seconds_from_civil({{year, 1, 1}, 0, 0, 0}); }

// "+hhmm" or "+hhmmss", or with "-": seconds east of Greenwich.
std::optional<std::int32_t> parse_utc_offset(std::string_view text) {
  // Either length leaves whole pairs of digits after the sign, so reading text[i + 1] stays inside
  // the text. "-0330" gives the parts 3, 30 and 0, so 12600 seconds, returned as -12600.
  if (text.size() != 5 && text.size() != 7) return std::nullopt;
  if (text[0] != '+' && text[0] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  for (std::size_t i = 1; i < text.size(); i += 2) {
    if (text[i] < '0' || text[i] > '9' || text[i + 1] < '0' || text[i + 1] > '9') return std::nullopt;
    parts[(i - 1) / 2] = (text[i] - '0') * 10 + (text[i + 1] - '0');
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  const std::int32_t seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
  return text[0] == '-' ? -seconds : seconds;
}

// The instant of an onset written as a local time (in the offset before it), or in UTC.
std::int64_t onset_instant(const DateValue& value, std::int32_t offset_from) {
  // An onset at 02:00 local time with +0100 in force before it is 01:00 UTC, hence the subtraction
  // of the old offset, not the new one.
  const std::int64_t wall = seconds_from_civil(value.wall);
  return value.kind == DateValue::Kind::utc ? wall : wall - offset_from;
}

// The instant after which the rule has no onsets, if it has an UNTIL.
std::optional<std::int64_t> until_instant(const Observance& o) {
  if (!o.rule || !o.rule->until) return std::nullopt;
  const DateValue& until = *o.rule->until;
  // An UNTIL that is only a date includes that whole day, up to its last second in local time.
  if (until.is_date()) return seconds_from_civil({until.wall.date, 23, 59, 59}) - o.offset_from;
  return onset_instant(until, o.offset_from);
}

}  // namespace

// Finds the earliest onset of all observances; the offset before that one holds for all time
// before it. The front of `onsets` is enough because the list is sorted. On a tie the observance
// listed first decides, and without observances the offset stays 0.
DefinedZone::DefinedZone(std::string name, std::vector<Observance> observances, WorkBudget budget)
    : name_(std::move(name)), observances_(std::move(observances)), budget_(budget) {
  std::optional<std::int64_t> first;
  for (const Observance& o : observances_) {
    std::int64_t at = seconds_from_civil(o.start) - o.offset_from;
    if (!o.onsets.empty()) at = std::min(at, o.onsets.front());
    if (!first || at < *first) {
      first = at;
      initial_offset_ = o.offset_from;
    }
  }
}

// The rule is expanded in wall-clock seconds, so the window is shifted by offset_from and each
// result is shifted back. With an offset of -18000, a year beginning at 00:00 UTC is searched from
// 19:00 on 31 December. The expansion's window includes its last second, hence `to - 1`.
void DefinedZone::rule_onsets(const Observance& o, std::int64_t from, std::int64_t to,
                              const std::function<bool(const Onset&)>& each) const {
  RuleExpansion request;
  request.start = seconds_from_civil(o.start);
  request.window_first = from + o.offset_from;
  request.window_last = to - 1 + o.offset_from;
  request.to_unix = [&o](std::int64_t wall) { return wall - o.offset_from; };
  request.budget = &budget_;
  expand_rule(*o.rule, request, [&](std::int64_t wall) { return each({wall - o.offset_from, o.offset_to}); });
}

std::optional<DefinedZone::Onset> DefinedZone::latest_before(std::int64_t t) const {
  std::optional<Onset> latest;
  const auto consider = [&latest](const Onset& onset) {
    // With two onsets at the same instant the observance listed later wins; the stable sort in
    // year() gives the same answer.
    if (!latest || onset.at >= latest->at) latest = onset;
  };
  for (const Observance& o : observances_) {
    const std::int64_t start = seconds_from_civil(o.start) - o.offset_from;
    if (start < t) consider({start, o.offset_to});
    // The first listed onset at or after `t`; the one before it, if there is one, is the latest
    // before `t`.
    const auto listed = std::lower_bound(o.onsets.begin(), o.onsets.end(), t);
    if (listed != o.onsets.begin()) consider({*(listed - 1), o.offset_to});
    if (!o.rule || start >= t) continue;
    std::int64_t end = t;
    // A rule that has ended is searched back from its end, not from `t`: one that stopped in 1980
    // still gives its last onset when 2024 is asked for.
    if (const std::optional<std::int64_t> until = until_instant(o); until && *until < end) end = *until + 1;
    // The year before first, where a rule in force has its onsets; then as far as it may skip.
    const std::int64_t years = std::min(kMostYearsBack, kPeriodsBack * o.rule->interval + 1);
    const std::int64_t near = std::max(start, end - 368 * kDay);
    std::optional<Onset> found;
    const auto keep_last = [&found, t](const Onset& onset) {
      // Onsets come in order, so overwriting leaves the latest one. Returning true lets the
      // expansion run to the end of its window.
      if (onset.at < t) found = onset;
      return true;
    };
    rule_onsets(o, near, end, keep_last);
    // Only when the last 368 days hold no onset is the longer stretch searched. It ends where the
    // first search began, so nothing is expanded twice.
    if (!found && near > start) rule_onsets(o, std::max(start, end - years * 366 * kDay), near, keep_last);
    if (found) consider(*found);
  }
  return latest;
}

// The pointer stays good while further years are added, because a std::map does not move its
// elements. A year already known is returned before the budget is touched, so it can still be read
// once the budget is spent.
const DefinedZone::Year* DefinedZone::year(int y) const {
  const auto known = years_.find(y);
  if (known != years_.end()) return &known->second;
  if (!budget_.spend(1)) return nullptr;
  const std::int64_t from = year_start(y);
  const std::int64_t to = year_start(y + 1);
  Year out;
  // Each observance adds at most the year's first kMostOnsetsPerYear, of which the first of
  // all are kept.
  for (const Observance& o : observances_) {
    const std::int64_t start = seconds_from_civil(o.start) - o.offset_from;
    std::size_t added = 0;
    if (o.rule) {
      rule_onsets(o, from, to, [&](const Onset& onset) {  // DTSTART among them
        out.onsets.push_back(onset);
        return ++added < kMostOnsetsPerYear;
      });
    } else if (start >= from && start < to) {
      // An onset can be in the list twice, as DTSTART and among those of a COUNT. Both carry the
      // same offset, so lookups are not affected.
      out.onsets.push_back({start, o.offset_to});
    }
    for (auto it = std::lower_bound(o.onsets.begin(), o.onsets.end(), from);
         it != o.onsets.end() && *it < to && added < kMostOnsetsPerYear; ++it, ++added) {
      out.onsets.push_back({*it, o.offset_to});
    }
  }
  // Stable, so that onsets at one instant keep the order of the observances and the last of them
  // decides the offset.
  std::stable_sort(out.onsets.begin(), out.onsets.end(), [](const Onset& a, const Onset& b) { return a.at < b.at; });
  if (out.onsets.size() > kMostOnsetsPerYear) out.onsets.resize(kMostOnsetsPerYear);
  const std::optional<Onset> before = latest_before(from);
  out.before = before ? before->offset : initial_offset_;
  return &years_.emplace(y, std::move(out)).first->second;
}

namespace {

// The first onset of `onsets` after `t`.
template <class Onsets>
auto first_after(const Onsets& onsets, std::int64_t t) {
  // An onset exactly at `t` counts as having happened, so the new offset applies from that very
  // second.
  return std::upper_bound(onsets.begin(), onsets.end(), t,
                          [](std::int64_t at, const auto& onset) { return at < onset.at; });
}

}  // namespace

std::int32_t DefinedZone::offset_at(std::int64_t unix_seconds) const {
  const std::int64_t t = clamp_instant(unix_seconds);
  const Year* y = year(year_of(t));
  if (!y) return initial_offset_;
  // With onsets at 100 (+7200) and 200 (+3600) in the year, t = 150 finds the one at 200 and takes
  // the offset of the one before it, +7200. A time before 100 takes the offset the year began
  // with.
  const auto after = first_after(y->onsets, t);
  return after == y->onsets.begin() ? y->before : (after - 1)->offset;
}

std::optional<std::int64_t> DefinedZone::next_transition(std::int64_t unix_seconds) const {
  const std::int64_t t = clamp_instant(unix_seconds);
  const int y = year_of(t);
  for (const int each : {y, y + 1}) {
    const Year* known = year(each);
    if (!known) break;
    const auto after = first_after(known->onsets, t);
    if (after != known->onsets.end()) return after->at;
  }
  // Not necessarily a change of offset: with no onset found in this year or the next, or with the
  // budget spent, the search stops here. The result is later than `t`, so a caller that steps from
  // one result to the next moves forward.
  return year_start(y + 2);
}

LocalMapping DefinedZone::map_local(const CivilDateTime& wall) const {
  return map_local_time(
      wall, [this](std::int64_t t) { return offset_at(t); }, [this](std::int64_t t) { return next_transition(t); });
}

// Any value that cannot be read gives up the whole observance. The RDATEs alone are checked
// against the limit first; the onsets of a COUNT then share the same room with them.
std::optional<Observance> make_observance(std::string_view dtstart, std::string_view offset_from,
                                          std::string_view offset_to, std::optional<std::string_view> rrule,
                                          const std::vector<DateValue>& rdates, WorkBudget& budget) {
  const Result<DateValue> start = parse_date_text(dtstart, {}, false);
  const std::optional<std::int32_t> from = parse_utc_offset(offset_from);
  const std::optional<std::int32_t> to = parse_utc_offset(offset_to);
  if (!start || start->is_date() || !from || !to || rdates.size() > kMostListedOnsets) return std::nullopt;
  Observance o;
  o.start = start->wall;
  o.offset_from = *from;
  o.offset_to = *to;
  if (rrule) {
    Result<RecurrenceRule> rule = parse_rrule(*rrule);
    if (!rule || rule->freq != Frequency::yearly) return std::nullopt;
    if (rule->by_hour.size() > 1 || rule->by_minute.size() > 1 || rule->by_second.size() > 1) return std::nullopt;
    if (rule->count) {
      // Few onsets, all of them kept, so the count needs no counting when a year is asked for.
      RuleExpansion request;
      request.start = seconds_from_civil(o.start);
      request.window_first = request.start;
      request.window_last = seconds_from_civil({{9999, 12, 31}, 23, 59, 59});
      request.to_unix = [&o](std::int64_t wall) { return wall - o.offset_from; };
      request.budget = &budget;
      bool too_many = false;
      const bool expanded = expand_rule(*rule, request, [&](std::int64_t wall) {
        // Checked before adding, and with the RDATEs counted in: 990 RDATEs leave room for 10
        // onsets, and an eleventh refuses the observance.
        if (o.onsets.size() + rdates.size() == kMostListedOnsets) {
          too_many = true;
          return false;
        }
        o.onsets.push_back(wall - o.offset_from);
        return true;
      });
      if (!expanded || too_many) return std::nullopt;
    } else {
      o.rule = std::move(*rule);
    }
  }
  for (const DateValue& rdate : rdates) o.onsets.push_back(onset_instant(rdate, o.offset_from));
  // DefinedZone takes the front as the earliest and searches the list by halves, so both need this
  // order.
  std::sort(o.onsets.begin(), o.onsets.end());
  return o;
}

}  // namespace velmot::calendar::ical

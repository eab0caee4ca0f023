/*
 * Turns a DTSTART, its rule, RDATEs and EXDATEs into sorted instants inside a window. The window
 * is first translated into wall times, because the rule is expanded in wall time and only then
 * placed in the zone. RecurrenceDates places the listed dates and drops those that cannot matter;
 * SetExpander then passes the rule's occurrences and the RDATEs through one add(), which applies
 * window, exclusions, duplicates, filter and limit. EXDATEs must all be added before the expansion
 * begins.
 */
#include "calendar/ical/recurrence_set.h"

#include <algorithm>
#include <unordered_set>

#include "calendar/ical/rrule_expand.h"

namespace velmot::calendar::ical {

using namespace zones;  // wall-clock arithmetic and placing times in zones
namespace {

// A placed wall time lies within this distance of the instant whose offset placed it (a gap
// moves a time by at most a day).
constexpr std::int64_t kPlacingReach = 2 * 86400;

// Unless the set is in UTC, its zone is dereferenced without a check, so callers test placeable()
// first.
class SetPlacer {
 public:
  SetPlacer(const RecurrenceSet& set, const ZoneLookup& zone_of) : set_(set), zone_of_(zone_of) {}

  bool utc() const { return set_.start.kind == DateValue::Kind::utc; }

  std::int64_t place(std::int64_t wall) const { return utc() ? wall : place_wall_time(*set_.zone, wall); }

  std::int64_t place(const DateValue& value) const {
    const std::int64_t wall = seconds_from_civil(value.wall);
    if (value.kind == DateValue::Kind::utc) return wall;
    // A TZID the lookup does not know, or an empty lookup, falls through to the set's own zone, as
    // floating and date values do.
    if (value.kind == DateValue::Kind::zoned && zone_of_) {
      if (const TimeZone* zone = zone_of_(value.tzid)) return place_wall_time(*zone, wall);
    }
    return place(wall);
  }

  CivilDateTime wall_of(std::int64_t unix_seconds) const {
    return civil_from_seconds(utc() ? unix_seconds : unix_seconds + set_.zone->offset_at(unix_seconds));
  }

 private:
  const RecurrenceSet& set_;
  const ZoneLookup& zone_of_;
};

// A set whose values cannot be placed expands to nothing.
bool placeable(const RecurrenceSet& set) { return set.start.kind == DateValue::Kind::utc || set.zone != nullptr; }

// The occurrences of an all-day set are dates, so a value with a time names the date it has as
// written, in its own zone: Exchange writes the EXDATE and RDATE of an all-day series as midnight
// in the organiser's zone, which read as an instant would name another day wherever the set's
// zone is not the organiser's.
DateValue as_set_value(const RecurrenceSet& set, const DateValue& value) {
  if (!set.start.is_date() || value.is_date()) return value;
  DateValue date;
  date.kind = DateValue::Kind::date;
  date.wall.date = value.wall.date;
  return date;
}

}  // namespace

WallWindow wall_window(const TimeZone* zone, std::int64_t first, std::int64_t last) {
  if (!zone) return {first, last};
  const std::int64_t from = first > INT64_MIN + kPlacingReach ? first - kPlacingReach : INT64_MIN;
  const std::int64_t to = last < INT64_MAX - kPlacingReach ? last + kPlacingReach : INT64_MAX;
  std::int32_t lowest = zone->offset_at(from);
  std::int32_t highest = lowest;
  for (std::int64_t t = from;;) {
    const std::optional<std::int64_t> next = zone->next_transition(t);
    if (!next || *next <= t || *next > to) break;
    t = *next;
    const std::int32_t offset = zone->offset_at(t);
    lowest = std::min(lowest, offset);
    highest = std::max(highest, offset);
  }
  WallWindow w;
  // With New York offsets of -18000 and -14400 in reach, the result is first - 18000 to last -
  // 14400. A bound in the outer half of the 64-bit range becomes open, which keeps the addition
  // from overflowing.
  w.first = first > INT64_MIN / 2 ? first + lowest : INT64_MIN;
  w.last = last < INT64_MAX / 2 ? last + highest : INT64_MAX;
  return w;
}

std::int64_t place_wall_time(const TimeZone& zone, std::int64_t wall_seconds) {
  const LocalMapping mapping = zone.map_local(civil_from_seconds(wall_seconds));
  // In New York's spring gap 02:30 is 07:30 UTC at the old offset of -5 h and 06:30 UTC at -4 h,
  // so the larger is wanted; for a repeated time the smaller is the first pass.
  if (mapping.kind == LocalKind::skipped) return std::max(mapping.earlier, mapping.later);
  return std::min(mapping.earlier, mapping.later);
}

RecurrenceDates::RecurrenceDates(const RecurrenceSet& set, std::int64_t first, std::int64_t last,
                                 const WallWindow& wall, const ZoneLookup& zone_of)
    : set_(set), zone_of_(zone_of), first_(first), last_(last), wall_(wall) {}

void RecurrenceDates::add_rdate(const DateValue& written) {
  if (!placeable(set_)) return;
  const DateValue value = as_set_value(set_, written);
  const std::int64_t instant = SetPlacer(set_, zone_of_).place(value);
  if (instant >= first_ && instant <= last_) rdates_.push_back(instant);
}

// Occurrences and RDATEs of the window have their wall times inside `wall_`, so a date a day
// beyond it cannot take anything away.
void RecurrenceDates::add_exdate(const DateValue& written) {
  const DateValue value = as_set_value(set_, written);
  // Dates are compared as wall days and need no zone, so they are handled before the placeable()
  // test. A window starting at wall second 90000 begins in day 1, and day 0 is still kept.
  if (value.is_date()) {
    const std::int64_t day = days_from_civil(value.wall.date);
    if (day >= floor_div(wall_.first, 86400) - 1 && day <= floor_div(wall_.last, 86400) + 1) {
      excluded_days_.insert(day);
    }
    return;
  }
  if (!placeable(set_)) return;
  const std::int64_t instant = SetPlacer(set_, zone_of_).place(value);
  if (instant >= first_ && instant <= last_) excluded_instants_.push_back(instant);
}

class SetExpander {
 public:
  SetExpander(const RecurrenceSet& set, RecurrenceDates& dates, std::size_t limit, const OccurrenceFilter& keep,
              WorkBudget* budget)
      : dates_(dates), placer_(set, dates.zone_of_), limit_(limit), keep_(keep), budget_(budget) {
    // add() looks instants up by binary search, so the caller's list is sorted in place here.
    std::sort(dates.excluded_instants_.begin(), dates.excluded_instants_.end());
  }

  SetExpansion run(const RecurrenceSet& set, const ExpansionWork& work) {
    const std::int64_t start_wall = seconds_from_civil(set.start.wall);
    if (set.rule) {
      RuleExpansion request;
      request.start = start_wall;
      request.window_first = dates_.wall_.first;
      request.window_last = dates_.wall_.last;
      request.to_unix = [this](std::int64_t wall_seconds) { return placer_.place(wall_seconds); };
      // The expander passes over these days but still counts them: a daily COUNT=5 from 1 June
      // with 3 June excluded gives 1, 2, 4 and 5 June, not a sixth.
      if (!dates_.excluded_days_.empty()) request.excluded_days = &dates_.excluded_days_;
      request.budget = work.budget;
      const bool expanded = expand_rule(
          *set.rule, request, [this](std::int64_t wall) { return add(placer_.place(wall), civil_from_seconds(wall)); });
      if (!expanded) {
        SetExpansion refused;
        refused.refused = true;
        return refused;
      }
    } else {
      add(placer_.place(start_wall), set.start.wall);
    }
    // RDATEs come after the rule, so the rule's occurrences fill the limit first, and an RDATE
    // equal to one of them is dropped as a duplicate.
    for (const std::int64_t instant : dates_.rdates_) {
      if (out_.truncated) break;
      add(instant, placer_.wall_of(instant));
    }
    // Needed even without RDATEs: across a spring gap 02:30 can land at 07:30 UTC, after 03:00 at
    // 07:00 UTC.
    std::sort(out_.occurrences.begin(), out_.occurrences.end(),
              [](const Occurrence& a, const Occurrence& b) { return a.unix_seconds < b.unix_seconds; });
    return std::move(out_);
  }

 private:
  bool add(std::int64_t instant, const CivilDateTime& wall) {
    // The wall window is wider than the instants it covers, so a miss is normal and must not stop
    // the expansion; only a full result returns false.
    if (instant < dates_.first_ || instant > dates_.last_) return true;
    if (std::binary_search(dates_.excluded_instants_.begin(), dates_.excluded_instants_.end(), instant)) return true;
    if (!dates_.excluded_days_.empty() && dates_.excluded_days_.contains(days_from_civil(wall.date))) return true;
    if (added_.contains(instant)) return true;
    if (keep_ && !keep_(Occurrence{instant, wall})) return true;
    // Tested after the filter, so rejected occurrences use up no room, and exactly `limit` kept
    // ones do not count as truncated.
    if (out_.occurrences.size() == limit_) {
      out_.truncated = true;
      return false;
    }
    added_.insert(instant);
    out_.occurrences.push_back({instant, wall});
    if (budget_) budget_->refund(1);
    return true;
  }

  RecurrenceDates& dates_;
  const SetPlacer placer_;
  const std::size_t limit_;
  const OccurrenceFilter& keep_;
  WorkBudget* const budget_;
  SetExpansion out_;
  std::unordered_set<std::int64_t> added_;
};

SetExpansion expand_recurrence_set(const RecurrenceSet& set, RecurrenceDates& dates, std::size_t limit,
                                   const OccurrenceFilter& keep, const ExpansionWork& work) {
  if (!placeable(set)) return {};
  return SetExpander(set, dates, limit, keep, work.budget).run(set, work);
}

SetExpansion expand_recurrence_set(const RecurrenceSet& set, std::int64_t first, std::int64_t last, std::size_t limit,
                                   const ZoneLookup& zone_of, const OccurrenceFilter& keep, const ExpansionWork& work) {
  if (!placeable(set)) return {};
  const bool utc = set.start.kind == DateValue::Kind::utc;
  // A UTC set may still carry a zone, which must not shift its window.
  const WallWindow wall = work.wall ? *work.wall : wall_window(utc ? nullptr : set.zone, first, last);
  RecurrenceDates dates(set, first, last, wall, zone_of);
  for (const DateValue& ex : set.exdates) dates.add_exdate(ex);
  for (const DateValue& rdate : set.rdates) dates.add_rdate(rdate);
  return expand_recurrence_set(set, dates, limit, keep, work);
}

}  // namespace velmot::calendar::ical

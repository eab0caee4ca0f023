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

class SetPlacer {
 public:
  SetPlacer(const RecurrenceSet& set, const ZoneLookup& zone_of) : set_(set), zone_of_(zone_of) {}

  bool utc() const { return set_.start.kind == DateValue::Kind::utc; }

  std::int64_t place(std::int64_t wall) const { return utc() ? wall : place_wall_time(*set_.zone, wall); }

  std::int64_t place(const DateValue& value) const {
    const std::int64_t wall = seconds_from_civil(value.wall);
    if (value.kind == DateValue::Kind::utc) return wall;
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
  w.first = first > INT64_MIN / 2 ? first + lowest : INT64_MIN;
  w.last = last < INT64_MAX / 2 ? last + highest : INT64_MAX;
  return w;
}

std::int64_t place_wall_time(const TimeZone& zone, std::int64_t wall_seconds) {
  const LocalMapping mapping = zone.map_local(civil_from_seconds(wall_seconds));
  if (mapping.kind == LocalKind::skipped) return std::max(mapping.earlier, mapping.later);
  return std::min(mapping.earlier, mapping.later);
}

SetExpansion expand_recurrence_set(const RecurrenceSet& set, std::int64_t first, std::int64_t last, std::size_t limit,
                                   const ZoneLookup& zone_of, const OccurrenceFilter& keep, const ExpansionWork& work) {
  SetExpansion out;
  if (set.start.kind != DateValue::Kind::utc && set.zone == nullptr) return out;
  const SetPlacer placer(set, zone_of);

  std::unordered_set<std::int64_t> excluded_instants;
  std::unordered_set<std::int64_t> excluded_days;
  for (const DateValue& ex : set.exdates) {
    if (ex.is_date()) {
      excluded_days.insert(days_from_civil(ex.wall.date));
    } else {
      excluded_instants.insert(placer.place(ex));
    }
  }
  std::unordered_set<std::int64_t> added;
  auto add = [&](std::int64_t instant, const CivilDateTime& wall) {
    if (instant < first || instant > last || excluded_instants.contains(instant)) return true;
    if (!excluded_days.empty() && excluded_days.contains(days_from_civil(wall.date))) return true;
    if (added.contains(instant)) return true;
    if (keep && !keep(Occurrence{instant, wall})) return true;
    if (out.occurrences.size() == limit) {
      out.truncated = true;
      return false;
    }
    added.insert(instant);
    out.occurrences.push_back({instant, wall});
    return true;
  };

  const std::int64_t start_wall = seconds_from_civil(set.start.wall);
  if (set.rule) {
    RuleExpansion request;
    request.start = start_wall;
    const WallWindow window = work.wall ? *work.wall : wall_window(placer.utc() ? nullptr : set.zone, first, last);
    request.window_first = window.first;
    request.window_last = window.last;
    request.to_unix = [&placer](std::int64_t wall_seconds) { return placer.place(wall_seconds); };
    if (!excluded_days.empty()) request.excluded_days = &excluded_days;
    request.budget = work.budget;
    const bool expanded = expand_rule(
        *set.rule, request, [&](std::int64_t wall) { return add(placer.place(wall), civil_from_seconds(wall)); });
    if (!expanded) {
      SetExpansion refused;
      refused.refused = true;
      refused.over_budget = work.budget && work.budget->ran_out;
      return refused;
    }
  } else {
    add(placer.place(start_wall), set.start.wall);
  }
  for (const DateValue& rdate : set.rdates) {
    if (out.truncated) break;
    const std::int64_t instant = placer.place(rdate);
    add(instant, placer.wall_of(instant));
  }
  std::sort(out.occurrences.begin(), out.occurrences.end(),
            [](const Occurrence& a, const Occurrence& b) { return a.unix_seconds < b.unix_seconds; });
  return out;
}

}  // namespace velmot::calendar::ical

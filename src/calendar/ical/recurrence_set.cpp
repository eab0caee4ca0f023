#include "calendar/ical/recurrence_set.h"

#include <algorithm>
#include <unordered_set>

#include "calendar/ical/rrule_expand.h"

namespace velmot::calendar::ical {

using namespace zones;  // wall-clock arithmetic and placing times in zones
namespace {

// Wall-clock offsets stay within a day of UTC, and a gap moves a time by a few hours at most.
constexpr std::int64_t kWallMargin = 2 * 86400;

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

std::int64_t place_wall_time(const TimeZone& zone, std::int64_t wall_seconds) {
  const LocalMapping mapping = zone.map_local(civil_from_seconds(wall_seconds));
  if (mapping.kind == LocalKind::skipped) return std::max(mapping.earlier, mapping.later);
  return std::min(mapping.earlier, mapping.later);
}

SetExpansion expand_recurrence_set(const RecurrenceSet& set, std::int64_t first, std::int64_t last, std::size_t limit,
                                   const ZoneLookup& zone_of, const OccurrenceFilter& keep) {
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
    request.window_first = (first > INT64_MIN + kWallMargin ? first - kWallMargin : INT64_MIN);
    request.window_last = (last < INT64_MAX - kWallMargin ? last + kWallMargin : INT64_MAX);
    request.to_unix = [&placer](std::int64_t wall) { return placer.place(wall); };
    const bool expanded = expand_rule(
        *set.rule, request, [&](std::int64_t wall) { return add(placer.place(wall), civil_from_seconds(wall)); });
    if (!expanded) {
      SetExpansion refused;
      refused.refused = true;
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

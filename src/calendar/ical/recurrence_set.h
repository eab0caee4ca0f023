// The recurrence set of an event (RFC 5545 section 3.8.5): DTSTART, the occurrences of its
// rule and its RDATEs, less its EXDATEs, as instants inside a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "calendar/zones/date_value.h"
#include "calendar/ical/rrule.h"
#include "calendar/ical/rrule_expand.h"
#include "calendar/zones/time_zone.h"

namespace velmot::calendar::ical {

using zones::CivilDateTime;
using zones::DateValue;
using zones::TimeZone;

struct RecurrenceSet {
  DateValue start;
  // The zone DTSTART's wall time is read in (ignored for a UTC DTSTART). The rule is expanded
  // in this zone's wall time, and floating and date values of the set are read in it too.
  const TimeZone* zone = nullptr;
  std::optional<RecurrenceRule> rule;
  std::vector<DateValue> rdates;
  std::vector<DateValue> exdates;
};

struct Occurrence {
  std::int64_t unix_seconds = 0;
  CivilDateTime wall;  // in the set's zone (UTC for a UTC DTSTART)
  bool operator==(const Occurrence&) const = default;
};

struct SetExpansion {
  std::vector<Occurrence> occurrences;  // ascending, each instant once
  bool truncated = false;               // more than the limit lay in the window
  bool refused = false;                 // the rule is beyond the expander's limits or budget
};

// The wall times (seconds_from_civil) whose placing in `zone` can land between the instants
// `first` and `last`: the window shifted by the lowest and highest offsets the zone has near it.
// nullptr stands for UTC.
struct WallWindow {
  std::int64_t first = 0;
  std::int64_t last = 0;
};
WallWindow wall_window(const TimeZone* zone, std::int64_t first, std::int64_t last);

// The work budget of an expansion, and the wall window of the set's zone for the same first and
// last, when the caller keeps it (else it is worked out). An occurrence the set keeps costs no
// step: `limit` bounds those.
struct ExpansionWork {
  WorkBudget* budget = nullptr;
  const WallWindow* wall = nullptr;
};

// Resolves the TZID of an RDATE or EXDATE; nullptr reads the value in the set's zone.
using ZoneLookup = std::function<const TimeZone*(std::string_view tzid)>;

// Places a wall time as RFC 5545 section 3.3.5 says: a repeated time is its first instant; a
// skipped one is read with the offset in force before the gap (02:30 in New York on the day
// clocks go forward is 03:30 EDT).
std::int64_t place_wall_time(const TimeZone& zone, std::int64_t wall_seconds);

// Which occurrences of the window to keep; an empty filter keeps them all.
using OccurrenceFilter = std::function<bool(const Occurrence&)>;

// The RDATEs and EXDATEs of a set placed as they are added, keeping only what can matter for the
// instants `first` to `last`: RDATEs and excluded instants inside them, excluded dates on the
// wall days `wall` spans. However long a feed's lists, what is kept is eight bytes a value at
// most. Holds `set` and `zone_of` by reference; the set's zone and start must be final.
class RecurrenceDates {
 public:
  RecurrenceDates(const RecurrenceSet& set, std::int64_t first, std::int64_t last, const WallWindow& wall,
                  const ZoneLookup& zone_of);
  void add_rdate(const DateValue& value);
  void add_exdate(const DateValue& value);

 private:
  friend class SetExpander;
  const RecurrenceSet& set_;
  const ZoneLookup& zone_of_;
  std::int64_t first_;
  std::int64_t last_;
  WallWindow wall_;
  std::vector<std::int64_t> rdates_;
  std::vector<std::int64_t> excluded_instants_;
  std::unordered_set<std::int64_t> excluded_days_;
};

// The occurrences between `first` and `last` (Unix seconds, both included) that `keep` accepts,
// at most `limit` of them. An EXDATE that is a date removes every occurrence on that wall date;
// one with a time removes the occurrence at that instant. In a set whose DTSTART is a date, an
// RDATE or EXDATE with a time counts as the date it has as written.
SetExpansion expand_recurrence_set(const RecurrenceSet& set, std::int64_t first, std::int64_t last, std::size_t limit,
                                   const ZoneLookup& zone_of, const OccurrenceFilter& keep = {},
                                   const ExpansionWork& work = {});
// The same with the set's RDATEs and EXDATEs in `dates` (set.rdates and set.exdates are not
// read), for the window `dates` was made for.
SetExpansion expand_recurrence_set(const RecurrenceSet& set, RecurrenceDates& dates, std::size_t limit,
                                   const OccurrenceFilter& keep, const ExpansionWork& work);

}  // namespace velmot::calendar::ical

// Expands a recurrence rule in civil (wall-clock) time. Times here are "wall seconds": seconds
// since 1970-01-01 00:00:00 of the wall time read as if it were UTC (seconds_from_civil); the
// caller places them in DTSTART's zone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include "calendar/ical/rrule.h"

namespace velmot::calendar::ical {

// The steps of expansion a caller allows: a period, a day or a candidate time looked at is one
// step. It bounds the work of rule shapes whose occurrences before or inside the window cannot
// be counted without walking them. A budget may draw on a larger one as well (each of a feed's
// zones on what all of them may take), and ends at once when the stop request is set.
struct WorkBudget {
  std::uint64_t steps_left = 0;
  bool ran_out = false;
  WorkBudget* shared = nullptr;             // charged too, when given
  const std::atomic<bool>* stop = nullptr;  // when given and set, nothing more is spent

  // False, and `ran_out` set, when fewer than `steps` are left here or in the shared budget.
  bool spend(std::uint64_t steps) {
    if (ran_out || steps > steps_left || (stop && stop->load(std::memory_order_relaxed)) ||
        (shared && !shared->spend(steps))) {
      ran_out = true;
      return false;
    }
    steps_left -= steps;
    return true;
  }
  // Gives back steps spent on work the caller bounds by other means.
  void refund(std::uint64_t steps) {
    if (ran_out) return;
    steps_left += steps;
    if (shared) shared->refund(steps);
  }
};

struct RuleExpansion {
  std::int64_t start = 0;  // DTSTART in wall seconds
  // Wall seconds to seek, both ends included. Occurrences outside are neither produced nor
  // looked at (except for counting them when the rule has a COUNT).
  std::int64_t window_first = 0;
  std::int64_t window_last = 0;
  // Places a wall time as Unix seconds; needed only for an UNTIL in UTC.
  std::function<std::int64_t(std::int64_t)> to_unix;
  // Wall days (days since 1970-01-01) that the caller drops whatever their occurrences (EXDATE
  // dates): they are passed over without being emitted, though still counted for a COUNT.
  const std::unordered_set<std::int64_t>* excluded_days = nullptr;
  // When given, the expansion stops (and returns false) once it is spent.
  WorkBudget* budget = nullptr;
};

// Calls `emit` with every occurrence inside the window, in increasing order, until it returns
// false. DTSTART always counts as the first occurrence (RFC 5545 section 3.8.5.3), even when the
// rule would not produce it. Days the calendar lacks (30 February) are neither produced nor
// counted. An UNTIL that is a date ends with that whole day; a floating one is read as a wall
// time. The work is bounded by the window: without COUNT the expansion starts at the window;
// with COUNT the occurrences before it are counted, not walked: by the kind of each year (its
// length and the weekday of 1 January) and where the periods stand on its first day, and for
// months and years by the kind of each period, whole 400-year cycles of the calendar at a time.
// False, and nothing it emitted counts, once the budget is spent.
bool expand_rule(const RecurrenceRule& rule, const RuleExpansion& request,
                 const std::function<bool(std::int64_t)>& emit);

}  // namespace velmot::calendar::ical

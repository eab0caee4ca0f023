// A time zone that a feed defines itself, in a VTIMEZONE (RFC 5545 section 3.6.5): the onsets
// of its STANDARD and DAYLIGHT observances, each a DTSTART, a yearly RRULE or RDATEs, with the
// offsets before and after. The offsets of a year are worked out from the rules for that year
// directly (a rule begun in 1601 is not walked from there), once per year asked for.
//
// A feed may define a zone of any shape, so the work is bounded: a rule makes at most one onset
// a day, an observance lists at most kMostListedOnsets, a year keeps its first
// kMostOnsetsPerYear (a zone of the database changes a few times a year at most), and lookups
// in a year are binary searches.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "calendar/ical/rrule.h"
#include "calendar/ical/rrule_expand.h"
#include "calendar/zones/civil_time.h"
#include "calendar/zones/time_zone.h"

namespace velmot::calendar::ical {

inline constexpr std::size_t kMostListedOnsets = 1000;
inline constexpr std::size_t kMostOnsetsPerYear = 64;

struct Observance {
  zones::CivilDateTime start;  // DTSTART: the first onset, local time in `offset_from`
  std::int32_t offset_from = 0;
  std::int32_t offset_to = 0;
  std::optional<RecurrenceRule> rule;  // yearly, without COUNT (see make_observance)
  std::vector<std::int64_t> onsets;    // RDATEs and the onsets of a COUNT, as Unix seconds, sorted
};

class DefinedZone final : public zones::TimeZone {
 public:
  // `budget` bounds the work of working out the years of this zone; once it is spent, a year
  // not yet worked out has the offset in force before the first onset of all.
  DefinedZone(std::string name, std::vector<Observance> observances, WorkBudget budget);

  std::int32_t offset_at(std::int64_t unix_seconds) const override;
  zones::LocalMapping map_local(const zones::CivilDateTime& wall) const override;
  std::string name() const override { return name_; }
  std::optional<std::int64_t> next_transition(std::int64_t unix_seconds) const override;

 private:
  struct Onset {
    std::int64_t at = 0;  // Unix seconds
    std::int32_t offset = 0;
  };
  struct Year {
    std::vector<Onset> onsets;  // those of the year (UTC), in order, at most kMostOnsetsPerYear
    std::int32_t before = 0;    // the offset in force when the year begins
  };

  // The year's onsets, worked out on first use; nullptr once the budget is spent.
  const Year* year(int y) const;
  // The latest onset before `t` of any observance, looking back at most as far as a rule
  // repeats, or nothing.
  std::optional<Onset> latest_before(std::int64_t t) const;
  // Hands `each` the onsets of `o`'s rule whose instants lie in [from, to), in order, while it
  // returns true.
  void rule_onsets(const Observance& o, std::int64_t from, std::int64_t to,
                   const std::function<bool(const Onset&)>& each) const;

  std::string name_;
  std::vector<Observance> observances_;
  std::int32_t initial_offset_ = 0;  // before the first onset of all
  mutable WorkBudget budget_;
  mutable std::map<int, Year> years_;
};

// An observance from its values as written, or nothing when they cannot make one: DTSTART a
// local date-time, the offsets "+hhmm" or "+hhmmss" (or "-"), the RRULE yearly with at most one
// time of day (a rule of onsets that recur more often is no time zone); RDATEs local or UTC
// date-times. A rule with a COUNT is turned into its onsets; more than kMostListedOnsets onsets
// make no observance.
std::optional<Observance> make_observance(std::string_view dtstart, std::string_view offset_from,
                                          std::string_view offset_to, std::optional<std::string_view> rrule,
                                          const std::vector<DateValue>& rdates, WorkBudget& budget);

}  // namespace velmot::calendar::ical

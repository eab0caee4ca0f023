/*
 * Places feed values on the UTC time line and works out event ends from them. The overloads taking
 * a zone text resolve it and forward to those taking ValueZones. There, to_instant picks a zone,
 * the placing helpers turn the wall time into seconds, and the result is clamped and scaled to
 * milliseconds. The duration parsers are separate from zones; event_end combines both, falling
 * from DTEND to DURATION to a default length.
 */
#include "calendar/zones/calendar_time.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "os/saturating.h"
#include "os/text.h"

namespace velmot::calendar::zones {
namespace {

constexpr std::int64_t kSkipSearchStep = 60;
constexpr std::int64_t kSkipSearchLimit = 10800;
constexpr std::int64_t kMsPerDay = 86'400'000;

std::int64_t ms_from_seconds(std::int64_t seconds) {
  // Clamping before the multiplication keeps the product within 64 bits, so an extreme year gives
  // a very distant instant instead of signed overflow.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000;
  return std::clamp(seconds, -kLimit, kLimit) * 1000;
}

ValueZones zones_of(const std::optional<std::string>& calendar_zone) {
  // A missing zone text and an unknown one both become nullptr, so floating values then fall
  // through to the computer's local zone.
  return ValueZones{calendar_zone ? resolve_zone(*calendar_zone) : nullptr, {}};
}

const TimeZone* tzid_zone(const ValueZones& zones, std::string_view tzid) {
  // A lookup supplied by the feed replaces resolve_zone completely: when it returns nullptr, the
  // built-in names are not tried here.
  return zones.tzid ? zones.tzid(tzid) : resolve_zone(tzid);
}

// A skipped wall time is read with the offset of the first later wall time that exists.
std::optional<std::int64_t> place_in_known_zone(const TimeZone& zone, const CivilDateTime& wall) {
  const LocalMapping m = zone.map_local(wall);
  if (m.kind != LocalKind::skipped) return m.earlier;
  const std::int64_t w = seconds_from_civil(wall);
  for (std::int64_t shift = kSkipSearchStep; shift <= kSkipSearchLimit; shift += kSkipSearchStep) {
    const LocalMapping shifted = zone.map_local(civil_from_seconds(w + shift));
    if (shifted.kind == LocalKind::skipped) continue;
    // The offset is local minus UTC at the first existing wall time, and is then applied to the
    // original wall time. Example: in New York on 2024-03-10, 02:30 is skipped; the search stops
    // at 03:00, whose offset is -4 h, so 02:30 becomes 06:30 UTC. That is 01:30 on the clock
    // before the jump.
    const std::int64_t offset = w + shift - shifted.earlier;
    return w - offset;
  }
  return std::nullopt;
}

std::optional<std::int64_t> place_in_local_zone(const CivilDateTime& wall) {
  const LocalMapping m = local_zone().map_local(wall);
  // No later wall time is searched here, unlike in a known zone, so callers must handle the empty
  // result.
  if (m.kind == LocalKind::skipped) return std::nullopt;
  return m.earlier;
}

std::optional<std::int64_t> to_ms(std::optional<std::int64_t> seconds) {
  if (!seconds) return std::nullopt;
  return ms_from_seconds(*seconds);
}

std::optional<std::int64_t> place_floating(const CivilDateTime& wall, const ValueZones& zones) {
  if (zones.calendar) return to_ms(place_in_known_zone(*zones.calendar, wall));
  return to_ms(place_in_local_zone(wall));
}

// The digits of a DURATION part; nullopt when there are none or the number is absurdly long.
std::optional<std::uint64_t> read_number(std::string_view& text) {
  std::size_t n = 0;
  std::uint64_t value = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
    // Checked before each further digit, so the value stays at or below 10,000,000,000,009. Even
    // multiplied by the 604,800 seconds of a week, that fits in 64 unsigned bits, which lets the
    // callers multiply first and check the range afterwards.
    if (value > 1'000'000'000'000ULL) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[n] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  text.remove_prefix(n);
  return value;
}

bool eat(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

bool eat_duration_start(std::string_view& text) {
  eat(text, '+');
  return eat(text, 'P');
}

}  // namespace

const TimeZone* resolve_zone(std::string_view text) {
  std::string_view name = os::trim_white_space(text);
  for (const WindowsZoneName& row : kWindowsZoneNames) {
    if (name == row.windows_name) {
      name = row.iana_name;
      break;
    }
  }
  // The exact spelling is tried first, so the lookup that ignores case decides only when there is
  // no exact match.
  if (const TimeZone* zone = find_zone(name)) return zone;
  return find_zone_ignoring_case(name);
}

std::optional<std::int64_t> to_instant(const DateValue& value, const std::optional<std::string>& calendar_zone) {
  return to_instant(value, zones_of(calendar_zone));
}

std::optional<std::int64_t> to_instant(const DateValue& value, const ValueZones& zones) {
  if (!is_valid(value.wall)) return std::nullopt;
  switch (value.kind) {
    case DateValue::Kind::utc: return ms_from_seconds(seconds_from_civil(value.wall));
    case DateValue::Kind::zoned:
      // Only an unknown TZID falls back to the floating rules. If its zone is known but cannot
      // place the wall time, the result is empty and no other zone is tried.
      if (const TimeZone* zone = tzid_zone(zones, value.tzid)) {
        return to_ms(place_in_known_zone(*zone, value.wall));
      }
      return place_floating(value.wall, zones);
    case DateValue::Kind::floating: return place_floating(value.wall, zones);
    case DateValue::Kind::date: return local_midnight(value.wall.date, zones);
  }
  return std::nullopt;
}

std::optional<std::int64_t> local_midnight(CivilDate date, const std::optional<std::string>& calendar_zone) {
  return local_midnight(date, zones_of(calendar_zone));
}

std::optional<std::int64_t> local_nine_am(CivilDate date, const std::optional<std::string>& calendar_zone) {
  return local_nine_am(date, zones_of(calendar_zone));
}

std::optional<std::int64_t> local_midnight(CivilDate date, const ValueZones& zones) {
  if (!is_valid(date)) return std::nullopt;
  return place_floating({date, 0, 0, 0}, zones);
}

std::optional<std::int64_t> local_nine_am(CivilDate date, const ValueZones& zones) {
  if (!is_valid(date)) return std::nullopt;
  return place_floating({date, 9, 0, 0}, zones);
}

std::optional<std::uint32_t> all_day_duration_days(std::string_view text) {
  if (!eat_duration_start(text)) return std::nullopt;
  const std::optional<std::uint64_t> n = read_number(text);
  if (!n) return std::nullopt;
  std::uint64_t days = 0;
  if (eat(text, 'D')) {
    days = *n;
  } else if (eat(text, 'W')) {
    days = *n * 7;
  } else {
    return std::nullopt;
  }
  if (!text.empty() || days < 1 || days > kLongestDurationDays) return std::nullopt;
  return static_cast<std::uint32_t>(days);
}

std::optional<std::uint64_t> timed_duration_ms(std::string_view text) {
  struct Unit {
    char letter;
    std::uint64_t seconds;
    bool after_t;
  };
  static constexpr Unit kUnits[] = {
      {'W', 7 * 86400, false}, {'D', 86400, false}, {'H', 3600, true}, {'M', 60, true}, {'S', 1, true}};
  constexpr std::size_t kNoMoreUnits = std::size(kUnits);

  if (!eat_duration_start(text)) return std::nullopt;
  // Example: "P1DT2H30M" adds 86400, 7200 and 1800 to reach 95400 s, returned as 95,400,000 ms.
  std::uint64_t seconds = 0;
  std::size_t next_unit = 0;  // units come at most once, in table order
  bool after_t = false;
  int parts = 0;
  int time_parts = 0;
  while (!text.empty()) {
    if (eat(text, 'T')) {
      if (after_t) return std::nullopt;
      after_t = true;
      continue;
    }
    const std::optional<std::uint64_t> n = read_number(text);
    // Digits at the end of the text have no unit letter, so "PT15" is rejected.
    if (!n || text.empty()) return std::nullopt;
    const char letter = text.front();
    text.remove_prefix(1);
    std::size_t i = next_unit;
    while (i < kNoMoreUnits && kUnits[i].letter != letter) ++i;
    // The search starts at next_unit, so a repeated or out-of-order unit such as the hours in
    // "PT5M2H" is not found. The second test rejects a unit on the wrong side of the "T", as in
    // "P5M" or "PT1D".
    if (i == kNoMoreUnits || kUnits[i].after_t != after_t) return std::nullopt;
    seconds += *n * kUnits[i].seconds;
    next_unit = kUnits[i].letter == 'W' ? kNoMoreUnits : i + 1;  // weeks stand alone
    ++parts;
    if (after_t) ++time_parts;
  }
  // A "T" must be followed by at least one time part, so "P1DT" fails although its day part was
  // read.
  if (parts == 0 || (after_t && time_parts == 0)) return std::nullopt;
  if (seconds == 0 || seconds > std::uint64_t{kLongestDurationDays} * 86400) return std::nullopt;
  return seconds * 1000;
}

std::int64_t event_end(const std::optional<DateValue>& dtend, const std::optional<std::string>& duration,
                       const DateValue& start, std::int64_t start_ms, const std::optional<std::string>& calendar_zone) {
  return event_end(dtend, duration, start, start_ms, zones_of(calendar_zone));
}

std::int64_t event_end(const std::optional<DateValue>& dtend, const std::optional<std::string>& duration,
                       const DateValue& start, std::int64_t start_ms, const ValueZones& zones) {
  if (dtend) {
    // A DTEND that cannot be placed or lies before the start is ignored and DURATION is tried; one
    // equal to the start gives an event of zero length.
    if (const std::optional<std::int64_t> end = to_instant(*dtend, zones); end && *end >= start_ms) {
      return *end;
    }
  }
  const CivilDate start_date = start.wall.date;
  const std::int64_t start_day = days_from_civil(start_date);
  if (duration) {
    if (start.is_date()) {
      if (const std::optional<std::uint32_t> days = all_day_duration_days(*duration)) {
        // Days are counted on the calendar from the start's own date, so an event across a clock
        // change still ends at midnight, even if one of its days has 23 or 25 hours. Fixed 24-hour
        // days are used only when that midnight has no instant.
        const std::optional<std::int64_t> end = local_midnight(civil_from_days(start_day + *days), zones);
        return std::max(start_ms, end ? *end : os::add_saturating(start_ms, *days * kMsPerDay));
      }
    } else if (const std::optional<std::uint64_t> ms = timed_duration_ms(*duration)) {
      return os::add_saturating(start_ms, static_cast<std::int64_t>(*ms));
    }
  }
  // Reached also when DURATION was present but unreadable: a timed event then ends at its start,
  // an all-day event at the next midnight.
  if (!start.is_date()) return start_ms;
  const std::optional<std::int64_t> next = local_midnight(civil_from_days(start_day + 1), zones);
  return std::max(start_ms, next ? *next : os::add_saturating(start_ms, kMsPerDay));
}

}  // namespace velmot::calendar::zones

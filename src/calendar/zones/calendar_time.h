// Turning the date and date-time values of a feed into instants: which zone a value is read in,
// how a wall time is placed when the clocks jump, and where an event ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/zones/civil_time.h"
#include "calendar/zones/date_value.h"
#include "calendar/zones/time_zone.h"

namespace velmot::calendar::zones {

struct WindowsZoneName {
  std::string_view windows_name;
  std::string_view iana_name;
};

// Windows time-zone names that feeds use in place of IANA names, in the order they are applied.
inline constexpr std::array<WindowsZoneName, 26> kWindowsZoneNames{{
    {"West Bank Standard Time", "Asia/Hebron"},
    {"Egypt Standard Time", "Africa/Cairo"},
    {"Israel Standard Time", "Asia/Jerusalem"},
    {"Jerusalem Standard Time", "Asia/Jerusalem"},
    {"Jordan Standard Time", "Asia/Amman"},
    {"Middle East Standard Time", "Asia/Beirut"},
    {"Eastern Standard Time", "America/New_York"},
    {"Central Standard Time", "America/Chicago"},
    {"Mountain Standard Time", "America/Denver"},
    {"US Mountain Standard Time", "America/Phoenix"},
    {"Pacific Standard Time", "America/Los_Angeles"},
    {"GMT Standard Time", "Europe/London"},
    {"W. Europe Standard Time", "Europe/Berlin"},
    {"Central Europe Standard Time", "Europe/Budapest"},
    {"E. Europe Standard Time", "Europe/Chisinau"},
    {"Central European Standard Time", "Europe/Warsaw"},
    {"FLE Standard Time", "Europe/Kyiv"},
    {"Romance Standard Time", "Europe/Paris"},
    {"Russian Standard Time", "Europe/Moscow"},
    {"Turkey Standard Time", "Europe/Istanbul"},
    {"India Standard Time", "Asia/Kolkata"},
    {"China Standard Time", "Asia/Shanghai"},
    {"Tokyo Standard Time", "Asia/Tokyo"},
    {"AUS Eastern Standard Time", "Australia/Sydney"},
    {"Arab Standard Time", "Asia/Riyadh"},
    {"Arabian Standard Time", "Asia/Dubai"},
}};

inline constexpr std::uint32_t kLongestDurationDays = 36600;

// The zone a TZID or X-WR-TIMEZONE text names: white space trimmed, a Windows name of the table
// (exactly, case-sensitive) replaced by its IANA name, then looked up exactly, else in any letter
// case ("Europe/lisbon"). nullptr when unknown.
const TimeZone* resolve_zone(std::string_view text);

// The zones the values of one feed are read in: its calendar zone (the resolved X-WR-TIMEZONE,
// or nullptr) and the zone a TZID names there (nullptr when unknown); an empty `tzid` is
// resolve_zone. The functions below that take a calendar zone text are these with that text
// resolved and no zones of the feed's own.
struct ValueZones {
  const TimeZone* calendar = nullptr;
  std::function<const TimeZone*(std::string_view tzid)> tzid;
};

// `calendar_zone` is the feed's first X-WR-TIMEZONE value, if any. All results are ms since the
// Unix epoch, negative before 1970: a series begun then still needs its true start and end.
//
// UTC values are that instant. A TZID is read in its zone, else in the calendar zone, else in
// the computer's local zone; a floating value in the calendar zone, else the local zone; a date
// is its midnight, placed like a floating value.
//
// In a known zone a repeated wall time takes the earlier instant, and a skipped one takes the
// offset of the first wall time 60 s, 120 s, ... up to 3 hours later that exists, applied to the
// unshifted wall time (nothing if none exists). In the computer's local zone a skipped wall time
// has no instant.
std::optional<std::int64_t> to_instant(const DateValue& value, const std::optional<std::string>& calendar_zone);
std::optional<std::int64_t> to_instant(const DateValue& value, const ValueZones& zones);

// A wall time of a date placed like a floating value: 00:00:00, and 09:00:00 (the alarm
// reference of an all-day event).
std::optional<std::int64_t> local_midnight(CivilDate date, const std::optional<std::string>& calendar_zone);
std::optional<std::int64_t> local_nine_am(CivilDate date, const std::optional<std::string>& calendar_zone);
std::optional<std::int64_t> local_midnight(CivilDate date, const ValueZones& zones);
std::optional<std::int64_t> local_nine_am(CivilDate date, const ValueZones& zones);

// DURATION of an all-day event: "P<n>D" or "P<n>W", optionally with a leading "+", giving 1 to
// 36600 days. nullopt for anything else.
std::optional<std::uint32_t> all_day_duration_days(std::string_view text);
// DURATION of a timed event in ms: "P" (optionally "+P"), then "<n>W", or "[<n>D][T[<n>H][<n>M]
// [<n>S]]" with at least one part; more than 0 and at most 36600 days. nullopt for anything
// else, negative durations included.
std::optional<std::uint64_t> timed_duration_ms(std::string_view text);

// The end of an event from its DTEND and DURATION values (either may be absent), its DTSTART
// value and the instant that start was placed at. Never before `start_ms`.
std::int64_t event_end(const std::optional<DateValue>& dtend, const std::optional<std::string>& duration,
                       const DateValue& start, std::int64_t start_ms, const std::optional<std::string>& calendar_zone);
std::int64_t event_end(const std::optional<DateValue>& dtend, const std::optional<std::string>& duration,
                       const DateValue& start, std::int64_t start_ms, const ValueZones& zones);

}  // namespace velmot::calendar::zones

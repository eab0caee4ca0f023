// Pieces of iCalendar text for tests that build feeds in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "calendar/zones/civil_time.h"

namespace velmot::test_support {

// The instant `ms` (whole seconds) as an iCalendar UTC date-time, "YYYYMMDDTHHMMSSZ".
inline std::string ics_utc(std::uint64_t ms) {
  const calendar::zones::CivilDateTime t = calendar::zones::civil_from_seconds(static_cast<std::int64_t>(ms / 1000));
  char text[20];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", t.date.year, t.date.month, t.date.day, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace velmot::test_support

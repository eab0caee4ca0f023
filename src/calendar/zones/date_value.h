// A DATE or DATE-TIME property value as a feed wrote it, before it is placed in a zone.
#pragma once

#include <optional>
#include <string>

#include "calendar/zones/civil_time.h"

namespace velmot::calendar::zones {

struct DateValue {
  enum class Kind {
    date,      // VALUE=DATE: 20240301
    utc,       // 20240301T090000Z
    zoned,     // 20240301T090000 with a TZID parameter
    floating,  // 20240301T090000 with no zone
  };
  Kind kind = Kind::floating;
  CivilDateTime wall;  // for a date: that day at 00:00:00
  std::string tzid;    // the TZID parameter as written (kind zoned only)

  bool is_date() const { return kind == Kind::date; }
  bool operator==(const DateValue&) const = default;
};

}  // namespace velmot::calendar::zones

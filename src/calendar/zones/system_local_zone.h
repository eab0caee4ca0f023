// The computer's own local zone, one implementation per platform (system_local_zone_win32.cpp,
// system_local_zone_posix.cpp). local_zone() serves it unless a test or --zone names another.
#pragma once

#include "calendar/zones/time_zone.h"

namespace velmot::calendar::zones {

const TimeZone& system_local_zone();

}  // namespace velmot::calendar::zones

// Mapping a wall time to instants from a zone's offsets and transitions alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "calendar/zones/civil_time.h"
#include "calendar/zones/time_zone.h"

namespace velmot::calendar::zones {

// Any instant a wall time can map to lies within this distance of the wall time read as UTC.
inline constexpr std::int64_t kLocalSearchSeconds = 30 * 3600;

using OffsetAt = std::function<std::int32_t(std::int64_t unix_seconds)>;
using NextTransition = std::function<std::optional<std::int64_t>(std::int64_t unix_seconds)>;

LocalMapping map_local_time(const CivilDateTime& wall, const OffsetAt& offset_at,
                            const NextTransition& next_transition);

}  // namespace velmot::calendar::zones

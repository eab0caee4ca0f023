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

// For a zone that tells offsets but not transitions (the system's own zone on Windows), whose
// offset changes at most twice a year.
// The first instant after `after` whose offset differs from the one at `after`: the scan goes
// ahead in steps of three hours, shorter than any two changes, up to twice the search distance,
// and the step that holds a change is narrowed down to the second. Nothing when none lies within.
std::optional<std::int64_t> next_offset_change(std::int64_t after, const OffsetAt& offset_at);
// map_local_time with next_offset_change. The same offset on both sides of the search distance
// means no change in between, which saves the scan.
LocalMapping map_local_time_from_offsets(const CivilDateTime& wall, const OffsetAt& offset_at);

}  // namespace velmot::calendar::zones

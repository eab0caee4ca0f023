// Compiled IANA zone files (TZif, RFC 8536, versions 1 to 4).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "calendar/zones/posix_tz.h"
#include "os/result.h"

namespace velmot::calendar::zones {

// The UTC offsets of one zone: `initial_offset` before the first transition, `offsets[i]` from
// `times[i]` on, and past the last transition the footer's rule when the file has one. Leap
// second records are ignored (the plain database has none).
struct TzifRules {
  std::int32_t initial_offset = 0;
  std::vector<std::int64_t> times;  // strictly ascending
  std::vector<std::int32_t> offsets;
  std::optional<PosixTz> footer;

  std::int32_t offset_at(std::int64_t unix_seconds) const;
  // The first instant strictly after `unix_seconds` at which the offset may change.
  std::optional<std::int64_t> next_transition(std::int64_t unix_seconds) const;
};

// Version 1 files are read from their 32-bit data; later versions from the 64-bit data and the
// footer that follows it.
Result<TzifRules> parse_tzif(std::span<const unsigned char> bytes);

}  // namespace velmot::calendar::zones

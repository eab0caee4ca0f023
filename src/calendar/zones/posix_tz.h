// The POSIX TZ rule that ends a TZif file and governs the instants past its table (RFC 8536
// section 3.3, with its extensions: hours up to 167 in rule times, negative rule times).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmot::calendar::zones {

struct PosixTzDate {
  enum class Kind {
    julian,          // Jn: day 1..365, 29 February never counted
    zero_based,      // n: day 0..365, 29 February counted
    month_week_day,  // Mm.w.d: weekday d (0 = Sunday) of week w (5 = last) of month m
  };
  Kind kind = Kind::month_week_day;
  int day = 0;
  int week = 0;
  int month = 0;
  std::int32_t time = 7200;  // seconds after local midnight of that day, -167 h .. 167 h
};

struct PosixTz {
  std::int32_t std_offset = 0;  // seconds east of Greenwich (the text writes them west)
  bool has_dst = false;
  std::int32_t dst_offset = 0;
  PosixTzDate dst_start;  // read in standard time
  PosixTzDate dst_end;    // read in daylight time
};

std::optional<PosixTz> parse_posix_tz(std::string_view text);

std::int32_t posix_offset_at(const PosixTz& tz, std::int64_t unix_seconds);
// The first instant strictly after `unix_seconds` at which the offset may change.
std::optional<std::int64_t> posix_next_transition(const PosixTz& tz, std::int64_t unix_seconds);

}  // namespace velmot::calendar::zones

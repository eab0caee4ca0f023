// The computer's local wall time of an instant, with the daylight-saving rules that are in force
// at that instant's date, not the offset in force today: an alarm raised in winter for a summer
// event shows the summer clock. One implementation per platform (local_time_win32.cpp uses the
// system's dynamic time-zone setting, local_time_posix.cpp the C library and TZ).
#pragma once

#include <cstdint>
#include <optional>

namespace velmot::os {

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const LocalDateTime&) const = default;
};

// 9999-12-31 23:59:59.999 UTC: later instants have no local time, on every platform alike.
inline constexpr std::uint64_t kLastLocalTimeMs = 253402300799999;

// `utc_ms` counts milliseconds since 1970-01-01 00:00:00 UTC; the milliseconds are dropped.
// None when the instant lies after kLastLocalTimeMs or the system cannot convert it.
std::optional<LocalDateTime> local_date_time(std::uint64_t utc_ms);

}  // namespace velmot::os

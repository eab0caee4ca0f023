#include "os/local_time.h"

#include <ctime>

namespace velmot::os {

std::optional<LocalDateTime> local_date_time(std::uint64_t utc_ms) {
  if (utc_ms > kLastLocalTimeMs) return std::nullopt;
  const std::time_t seconds = static_cast<std::time_t>(utc_ms / 1000u);
  // localtime_r need not look at TZ again; tzset makes a changed TZ count at once.
  tzset();
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return std::nullopt;
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace velmot::os

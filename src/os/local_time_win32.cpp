#include "os/local_time.h"

#include <windows.h>

namespace velmot::os {

namespace {

constexpr std::uint64_t kUnixEpochAsFileTimeMs = 11644473600000ULL;  // ms from 1601 to 1970

// The zone's rules for one year, from the dynamic setting, applied to `utc`. This is what
// SystemTimeToTzSpecificLocalTimeEx does; Wine 8 has that function only as a stub that ends
// the process, so the two steps are taken here.
bool to_local(DYNAMIC_TIME_ZONE_INFORMATION& zone, WORD year, const SYSTEMTIME& utc, SYSTEMTIME& local) {
  TIME_ZONE_INFORMATION rules{};
  return GetTimeZoneInformationForYear(year, &zone, &rules) && SystemTimeToTzSpecificLocalTime(&rules, &utc, &local);
}

}  // namespace

std::optional<LocalDateTime> local_date_time(std::uint64_t utc_ms) {
  if (utc_ms > kLastLocalTimeMs) return std::nullopt;
  const std::uint64_t ticks = (utc_ms + kUnixEpochAsFileTimeMs) * 10000u;  // 100 ns; fits below 9999
  const FILETIME file_time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{};
  if (!FileTimeToSystemTime(&file_time, &utc)) return std::nullopt;
  // FileTimeToLocalFileTime would apply today's bias to every date; the dynamic setting carries
  // the rules of each year.
  DYNAMIC_TIME_ZONE_INFORMATION zone{};  // the API takes it without const
  if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return std::nullopt;
  SYSTEMTIME local{};
  if (!to_local(zone, utc.wYear, utc, local)) return std::nullopt;
  // Around New Year the local time may fall in the neighbouring year, whose rules count.
  if (local.wYear != utc.wYear && !to_local(zone, local.wYear, utc, local)) return std::nullopt;
  return LocalDateTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

}  // namespace velmot::os

#include "calendar/system_local_zone.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "calendar/local_mapping.h"
#include "os/utf16_win32.h"

namespace velmot::calendar {
namespace {

// SYSTEMTIME covers 1601-01-01 to 30827-12-31; instants outside are read at the nearest end.
constexpr std::int64_t kFirstInstant = -11644473600 + 86400;  // 1601-01-02
constexpr std::int64_t kLastInstant = 910670428800 - 86400;   // 30827-12-30
constexpr std::int64_t kScanStep = 3 * 3600;

SYSTEMTIME system_time_from(std::int64_t unix_seconds) {
  const CivilDateTime c = civil_from_seconds(unix_seconds);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(c.date.year);
  st.wMonth = static_cast<WORD>(c.date.month);
  st.wDay = static_cast<WORD>(c.date.day);
  st.wHour = static_cast<WORD>(c.hour);
  st.wMinute = static_cast<WORD>(c.minute);
  st.wSecond = static_cast<WORD>(c.second);
  return st;
}

std::int64_t seconds_from(const SYSTEMTIME& st) {
  return seconds_from_civil({{st.wYear, st.wMonth, st.wDay}, st.wHour, st.wMinute, st.wSecond});
}

std::optional<std::int64_t> local_seconds(DYNAMIC_TIME_ZONE_INFORMATION& zone,
                                          const SYSTEMTIME& utc, WORD rules_year) {
  TIME_ZONE_INFORMATION year_rules{};
  SYSTEMTIME local{};
  if (!GetTimeZoneInformationForYear(rules_year, &zone,
                                     &year_rules) ||
      !SystemTimeToTzSpecificLocalTime(&year_rules, &utc, &local)) {
    return std::nullopt;
  }
  return seconds_from(local);
}

// The zone the system is set to now, with its rules for every year (dynamic daylight time).
// Asked on every call, so a change of the system's zone takes effect at once.
class SystemZone final : public TimeZone {
 public:
  std::int32_t offset_at(std::int64_t unix_seconds) const override {
    const std::int64_t t = std::clamp(unix_seconds, kFirstInstant, kLastInstant);
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
    const SYSTEMTIME utc = system_time_from(t);
    // The rules of the year the local time falls in; near New Year that may be the next or the
    // previous one, so the year is checked once more after the first conversion.
    std::optional<std::int64_t> local = local_seconds(zone, utc, utc.wYear);
    if (local) {
      const int year = civil_from_seconds(*local).date.year;
      if (year != utc.wYear) local = local_seconds(zone, utc, static_cast<WORD>(year));
    }
    return local ? static_cast<std::int32_t>(*local - t) : 0;
  }

  LocalMapping map_local(const CivilDateTime& wall) const override {
    return map_local_time(
        wall, [this](std::int64_t t) { return offset_at(t); },
        [this](std::int64_t t) { return next_change(t); });
  }

  std::string name() const override {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return "UTC";
    return os::narrow(zone.TimeZoneKeyName);
  }

 private:
  // The system tells offsets, not transitions: scan ahead in steps shorter than any pair of
  // changes, then narrow the step that holds one down to the second.
  std::optional<std::int64_t> next_change(std::int64_t after) const {
    const std::int32_t start = offset_at(after);
    for (std::int64_t step = kScanStep; step <= 2 * kLocalSearchSeconds + kScanStep;
         step += kScanStep) {
      if (offset_at(after + step) == start) continue;
      std::int64_t lo = after + step - kScanStep;  // same offset as `after`
      std::int64_t hi = after + step;              // changed
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        (offset_at(mid) == start ? lo : hi) = mid;
      }
      return hi;
    }
    return std::nullopt;
  }
};

}  // namespace

const TimeZone& system_local_zone() {
  static const SystemZone zone;
  return zone;
}

}  // namespace velmot::calendar

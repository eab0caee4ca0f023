#include "calendar/zones/system_local_zone.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "calendar/zones/local_mapping.h"
#include "os/os.h"
#include "os/utf16_win32.h"

namespace velmot::calendar::zones {
namespace {

// SYSTEMTIME covers 1601-01-01 to 30827-12-31; instants outside are read at the nearest end.
constexpr std::int64_t kFirstInstant = -11644473600 + 86400;  // 1601-01-02
constexpr std::int64_t kLastInstant = 910670428800 - 86400;   // 30827-12-30
// Reading the setting costs far more than a conversion, and an import converts thousands of
// times; a changed system zone is seen within this time.
constexpr std::uint64_t kSettingLifetimeMs = 1000;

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

// The zone the system is set to (dynamic time-zone information), with the rules the system
// gives for each year.
class SystemZone final : public TimeZone {
 public:
  std::int32_t offset_at(std::int64_t unix_seconds) const override {
    const std::int64_t t = std::clamp(unix_seconds, kFirstInstant, kLastInstant);
    const SYSTEMTIME utc = system_time_from(t);
    std::lock_guard lock(mutex_);
    refresh_setting();
    // The rules of the year the local time falls in; near New Year that may be the next or the
    // previous one, so the year is checked once more after the first conversion.
    std::optional<std::int64_t> local = local_seconds(utc, utc.wYear);
    if (local) {
      const int year = civil_from_seconds(*local).date.year;
      if (year != utc.wYear) local = local_seconds(utc, static_cast<WORD>(year));
    }
    return local ? static_cast<std::int32_t>(*local - t) : 0;
  }

  LocalMapping map_local(const CivilDateTime& wall) const override {
    return map_local_time_from_offsets(wall, [this](std::int64_t t) { return offset_at(t); });
  }

  // The scan looks a little past the search distance; what lies beyond it is unknown.
  std::optional<std::int64_t> next_transition(std::int64_t unix_seconds) const override {
    return next_offset_change(unix_seconds, [this](std::int64_t t) { return offset_at(t); })
        .value_or(unix_seconds + 2 * kLocalSearchSeconds);
  }

  std::string name() const override {
    std::lock_guard lock(mutex_);
    refresh_setting();
    return setting_ ? os::narrow(setting_->TimeZoneKeyName) : "UTC";
  }

 private:
  void refresh_setting() const {
    const std::uint64_t now = os::monotonic_ms();
    if (read_once_ && now - read_at_ms_ < kSettingLifetimeMs) return;
    read_once_ = true;
    read_at_ms_ = now;
    DYNAMIC_TIME_ZONE_INFORMATION fresh{};
    if (GetDynamicTimeZoneInformation(&fresh) == TIME_ZONE_ID_INVALID) {
      setting_.reset();
      years_.clear();
      return;
    }
    if (!setting_ || std::memcmp(&*setting_, &fresh, sizeof fresh) != 0) {
      setting_ = fresh;
      years_.clear();
    }
  }

  std::optional<std::int64_t> local_seconds(const SYSTEMTIME& utc, WORD year) const {
    if (!setting_) return std::nullopt;
    auto it = years_.find(year);
    if (it == years_.end()) {
      TIME_ZONE_INFORMATION rules{};
      if (!GetTimeZoneInformationForYear(year, &*setting_, &rules)) return std::nullopt;
      it = years_.emplace(year, rules).first;
    }
    SYSTEMTIME local{};
    if (!SystemTimeToTzSpecificLocalTime(&it->second, &utc, &local)) return std::nullopt;
    return seconds_from(local);
  }

  mutable std::mutex mutex_;
  mutable bool read_once_ = false;
  mutable std::uint64_t read_at_ms_ = 0;
  mutable std::optional<DYNAMIC_TIME_ZONE_INFORMATION> setting_;
  mutable std::map<WORD, TIME_ZONE_INFORMATION> years_;
};

}  // namespace

const TimeZone& system_local_zone() {
  static const SystemZone zone;
  return zone;
}

}  // namespace velmot::calendar::zones

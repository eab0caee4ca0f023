/*
 * Decides the timestamps that later settle which copy of a record or of the settings wins.
 */
#include "storage/app_data.h"

#include <algorithm>

#include "os/saturating.h"
#include "storage/stamp_trust.h"

namespace velmot::storage {

std::uint64_t stamp_after(std::uint64_t previous, std::uint64_t now_ms) {
  // With `previous` 5000, `now_ms` 3000 and a bound above 5000, the result is 5001.
  return std::max(now_ms, os::add_saturating(std::min(previous, trusted_until(now_ms)), std::uint64_t{1}));
}

void touch_settings(AppData& data, std::uint64_t now_ms) {
  data.settings_updated_at_ms = stamp_after(data.settings_updated_at_ms, now_ms);
  // Unlike the settings stamp, this one moves back when the clock did.
  data.updated_at_ms = now_ms;
}

std::uint64_t settings_time(const AppData& data) {
  return data.schema_version >= CURRENT_SCHEMA_VERSION ? data.settings_updated_at_ms : data.updated_at_ms;
}

const char* calendar_source_name(CalendarSource source) {
  switch (source) {
    case CalendarSource::outlook: return "outlook";
    case CalendarSource::google: return "google";
    case CalendarSource::local: return "local";
  }
  // Reached only by a value outside the enumerators.
  return "local";
}

}  // namespace velmot::storage

#include "storage/app_data.h"

#include <algorithm>
#include <limits>

namespace velmot::storage {

void touch_settings(AppData& data, std::uint64_t now_ms) {
  const std::uint64_t previous = data.settings_updated_at_ms;
  const std::uint64_t next = previous == std::numeric_limits<std::uint64_t>::max() ? previous : previous + 1;
  data.settings_updated_at_ms = std::max(now_ms, next);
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
  return "local";
}

}  // namespace velmot::storage

#include "storage/app_data.h"

#include <algorithm>

#include "os/saturating.h"

namespace velmot::storage {

void touch_settings(AppData& data, std::uint64_t now_ms) {
  data.settings_updated_at_ms = std::max(now_ms, os::add_saturating(data.settings_updated_at_ms, std::uint64_t{1}));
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

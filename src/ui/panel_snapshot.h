// What one paint of the panel shows, copied from the shared state under its lock so that the
// drawing itself runs without it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared_state/signals.h"
#include "storage/app_data.h"
#include "ui/shelf_rows.h"

namespace velmot::ui {

struct PanelSnapshot {
  std::optional<std::string> now_playing_title;
  std::optional<std::string> now_playing_detail;
  std::string media_status = "PotPlayer not detected";
  std::uint64_t now_playing_position_ms = 0;
  std::uint64_t now_playing_duration_ms = 0;
  std::vector<TvShelfRow> tv_rows;
  std::vector<BookRow> book_rows;
  std::vector<storage::CalendarEvent> calendar_rows;  // those not ended at the time of the copy
  std::string calendar_status = "Calendar not connected";
  std::optional<std::string> warning;
};

// The copy at `now_ms`; the defaults above when `state` is null or poisoned.
PanelSnapshot take_panel_snapshot(shared_state::SharedStateLock* state, std::uint64_t now_ms);

}  // namespace velmot::ui

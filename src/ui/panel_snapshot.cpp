/*
 * Fills one snapshot under a single hold of the lock, so the player fields, the three lists and
 * the warning belong to the same state.
 */
#include "ui/panel_snapshot.h"

#include <algorithm>

#include "shared_state/shared_state.h"

namespace velmot::ui {

PanelSnapshot take_panel_snapshot(shared_state::SharedStateLock* state, std::uint64_t now_ms) {
  PanelSnapshot s;
  if (!state) return s;
  auto shared = state->lock();
  if (shared.poisoned()) return s;
  s.now_playing_title = shared->now_playing_title;
  s.now_playing_detail = shared->now_playing_detail;
  s.media_status = shared->media_status;
  s.now_playing_position_ms = shared->now_playing_position_ms;
  s.now_playing_duration_ms = shared->now_playing_duration_ms;
  // The rows own copies of their strings, so they stay valid after the function has returned.
  s.tv_rows = build_tv_shelf(shared->store.data.media);
  s.book_rows = build_bookshelf(shared->store.data.media);
  s.calendar_rows = build_listed_calendar_rows(shared->store.data.calendar_events, now_ms);
  s.calendar_status = shared->calendar_status;
  s.warning = shared->warning;
  return s;
}

}  // namespace velmot::ui

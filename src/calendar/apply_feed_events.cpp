#include "calendar/apply_feed_events.h"

#include <algorithm>
#include <set>
#include <string>

#include "os/saturating.h"

namespace velmot::calendar {

namespace {

bool same_times(const storage::CalendarEvent& a, const storage::CalendarEvent& b) {
  return a.start_ms == b.start_ms && a.end_ms == b.end_ms && a.all_day == b.all_day && a.alarm_at_ms == b.alarm_at_ms;
}

}  // namespace

Status apply_feed_events(storage::StateStore& store, storage::CalendarSource source,
                         const std::vector<storage::CalendarEvent>& events) {
  const std::uint64_t now = store.clocks.now_ms();
  storage::AppData& data = store.data;

  std::set<std::string> incoming;
  for (const storage::CalendarEvent& e : events) {
    if (e.source == source) incoming.insert(e.id);
  }
  for (auto it = data.calendar_events.begin(); it != data.calendar_events.end();) {
    if (it->second.source == source && !incoming.contains(it->first)) {
      data.calendar_event_tombstones[it->first] = now;
      it = data.calendar_events.erase(it);
    } else {
      ++it;
    }
  }

  for (const storage::CalendarEvent& e : events) {
    if (e.source != source) continue;
    storage::CalendarEvent merged = e;
    if (const auto stored = data.calendar_events.find(e.id); stored != data.calendar_events.end()) {
      const storage::CalendarEvent& previous = stored->second;
      if (same_times(previous, e)) {
        merged.alarm_acknowledged = previous.alarm_acknowledged;
        merged.snooze_until_ms = previous.snooze_until_ms;
        merged.updated_at_ms = std::max(previous.updated_at_ms, e.updated_at_ms);
      } else {
        merged.alarm_acknowledged = false;
        merged.snooze_until_ms.reset();
        merged.updated_at_ms =
            std::max({os::add_saturating(previous.updated_at_ms, std::uint64_t{1}), now, e.updated_at_ms});
      }
    } else {
      merged.updated_at_ms = std::max(now, e.updated_at_ms);
    }
    data.calendar_event_tombstones.erase(e.id);
    data.calendar_events.insert_or_assign(e.id, std::move(merged));
  }

  data.updated_at_ms = now;
  return storage::save_state(store);
}

}  // namespace velmot::calendar

#include "calendar/apply_feed_events.h"

#include <algorithm>
#include <set>
#include <string>

#include "os/saturating.h"
#include "storage/event_answers.h"

namespace velmot::calendar {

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
      if (storage::same_alarm_times(previous, e)) {
        storage::keep_answers(merged, previous);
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

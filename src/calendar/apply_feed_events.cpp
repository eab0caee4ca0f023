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
  // Only what this computer's previous import of the feed produced can have left the feed; with
  // nothing recorded yet (the first import after an update) nothing is removed.
  if (const auto previous = store.feed_ids.find(source); previous != store.feed_ids.end()) {
    for (const std::string& id : previous->second) {
      if (incoming.contains(id)) continue;
      const auto stored = data.calendar_events.find(id);
      if (stored == data.calendar_events.end() || stored->second.source != source) continue;
      // Later than the copy it removes, whichever clock stamped that copy (the server's
      // LAST-MODIFIED, another computer's import or answer): a mark at this computer's plain time
      // could lose to it, and the next pull would bring the copy back from a device file.
      data.calendar_event_tombstones[id] = storage::stamp_after(stored->second.updated_at_ms, now);
      data.calendar_events.erase(stored);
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
  const Status saved = storage::save_state(store);
  // The record follows what is in memory, also when the save failed.
  Status recorded;
  if (const auto recorded_ids = store.feed_ids.find(source);
      recorded_ids == store.feed_ids.end() || recorded_ids->second != incoming) {
    store.feed_ids[source] = std::move(incoming);
    recorded = storage::save_feed_ids(storage::feed_ids_path(store), store.feed_ids);
  }
  return saved ? recorded : saved;
}

}  // namespace velmot::calendar

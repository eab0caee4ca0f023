#include "calendar/apply_feed_events.h"

#include <algorithm>
#include <set>
#include <string>

#include "storage/event_answers.h"
#include "storage/stamp_trust.h"

namespace velmot::calendar {

namespace {

// Everything the feed says about the occurrence is as stored; answers and stamps aside.
bool same_content(const storage::CalendarEvent& stored, const storage::CalendarEvent& incoming) {
  return storage::same_alarm_times(stored, incoming) && stored.title == incoming.title &&
         stored.provider_event_id == incoming.provider_event_id;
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

  // The server's clock is believed as far as another computer's is (stamp_trust.h).
  const std::uint64_t trusted = storage::trusted_until(now);
  for (const storage::CalendarEvent& e : events) {
    if (e.source != source) continue;
    storage::CalendarEvent merged = e;
    const std::uint64_t feed_stamp = std::min(e.updated_at_ms, trusted);
    if (const auto stored = data.calendar_events.find(e.id); stored != data.calendar_events.end()) {
      const storage::CalendarEvent& previous = stored->second;
      if (storage::same_alarm_times(previous, e)) {
        storage::keep_answers(merged, previous);
      } else {
        merged.alarm_acknowledged = false;
        merged.snooze_until_ms.reset();
      }
      // What did not change keeps its stamp, however the feed's own time moved, unless no other
      // computer believes that stamp (this clock stood far ahead when it was given); a change is
      // stamped after the copy it replaces, so it wins on every computer.
      merged.updated_at_ms = same_content(previous, e) && previous.updated_at_ms <= trusted
                                 ? previous.updated_at_ms
                                 : std::max(storage::stamp_after(previous.updated_at_ms, now), feed_stamp);
    } else {
      merged.updated_at_ms = std::max(now, feed_stamp);
    }
    if (const auto mark = data.calendar_event_tombstones.find(e.id); mark != data.calendar_event_tombstones.end()) {
      // A believed mark later than the occurrence's own stamp was made after this copy: by a
      // computer whose window no longer holds it, say, with its clock hours ahead. Clearing it
      // would only have the next pull put it back, and rewrite the state every minute.
      if (mark->second > merged.updated_at_ms && mark->second <= trusted) continue;
      data.calendar_event_tombstones.erase(mark);
    }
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

#include "storage/cloud_merge.h"

#include <string>

#include "os/os.h"
#include "storage/alarm_settings.h"
#include "storage/event_answers.h"
#include "storage/media_keys.h"

namespace velmot::storage {

namespace {

bool merge_media(MediaMap& local, const MediaMap& remote) {
  bool changed = false;
  for (const auto& [key, item] : remote) {
    const auto mine = local.find(key);
    if (mine != local.end() && mine->second.updated_at_ms >= item.updated_at_ms) continue;
    MediaProgress replacement = item;
    // The shared form carries no paths, so replacing the record outright would lose where the file
    // lies on this computer.
    if (mine != local.end()) keep_local_paths(replacement, mine->second);
    local.insert_or_assign(key, std::move(replacement));
    changed = true;
  }
  return changed;
}

bool merge_tombstones(AppData& local, const TombstoneMap& remote, std::uint64_t trusted) {
  bool changed = false;
  for (const auto& [id, time] : remote) {
    // Held back until this clock reaches it: a mark from a clock far ahead would otherwise delete
    // the event here, and keep it deleted, long after that clock was put right.
    if (time > trusted) continue;
    const auto event = local.calendar_events.find(id);
    // The event was imported or changed after this deletion: the mark is spent. Storing it would
    // only have the next import remove it again and the next merge bring it back, every minute.
    if (event != local.calendar_events.end() && event->second.updated_at_ms > time) continue;
    const auto [slot, inserted] = local.calendar_event_tombstones.try_emplace(id, time);
    if (inserted) {
      changed = true;
    } else if (slot->second < time) {
      slot->second = time;
      changed = true;
    }
    if (event != local.calendar_events.end()) {
      local.calendar_events.erase(event);
      changed = true;
    }
  }
  return changed;
}

// A digest of what the feed or the user made of the event, answers and stamp aside: between two
// copies with the same stamp every computer keeps the one with the greater digest, so that all
// reach the same copy.
os::Sha256Digest content_digest(const CalendarEvent& e) {
  std::string content = e.title;
  for (const std::uint64_t n : {e.start_ms, e.end_ms, e.alarm_at_ms.value_or(0), std::uint64_t{e.alarm_at_ms.has_value()},
                                std::uint64_t{e.all_day}, static_cast<std::uint64_t>(e.source),
                                std::uint64_t{e.provider_event_id.has_value()}}) {
    content += '\0';
    content += std::to_string(n);
  }
  content += '\0';
  content += e.provider_event_id.value_or("");
  return os::sha256(content);
}

// The stored copy stays: it is newer, or as new and not smaller in content.
bool local_copy_stays(const CalendarEvent& mine, const CalendarEvent& remote) {
  if (mine.updated_at_ms != remote.updated_at_ms) return mine.updated_at_ms > remote.updated_at_ms;
  return content_digest(mine) >= content_digest(remote);
}

bool merge_events(AppData& local, const AppData& remote, std::uint64_t trusted) {
  bool changed = false;
  for (const auto& [id, event] : remote.calendar_events) {
    // A record filed under another id would break the map's invariant; such a copy is not ours.
    if (event.id != id) continue;
    const auto tombstone = local.calendar_event_tombstones.find(id);
    if (tombstone != local.calendar_event_tombstones.end() && tombstone->second >= event.updated_at_ms) continue;
    const auto mine = local.calendar_events.find(id);
    // A copy stamped beyond what this clock believes: an event new here is taken at once, its
    // time lowered to the bound; otherwise it is held back until this clock reaches its time,
    // as a mark is, and only its answers, which need no stamp to hold, are taken now.
    if (event.updated_at_ms > trusted) {
      if (mine == local.calendar_events.end() && tombstone == local.calendar_event_tombstones.end()) {
        CalendarEvent lowered = event;
        lowered.updated_at_ms = trusted;
        local.calendar_events.emplace(id, std::move(lowered));
        changed = true;
      } else if (mine != local.calendar_events.end() && same_alarm_times(mine->second, event) &&
                 keep_answers(mine->second, event)) {
        changed = true;
      }
      continue;
    }
    if (mine != local.calendar_events.end() && local_copy_stays(mine->second, event)) {
      if (same_alarm_times(mine->second, event) && keep_answers(mine->second, event)) changed = true;
      continue;
    }
    CalendarEvent merged = event;
    if (mine != local.calendar_events.end() && same_alarm_times(mine->second, event)) {
      keep_answers(merged, mine->second);
    }
    local.calendar_events.insert_or_assign(id, std::move(merged));
    // A tombstone older than the stored event is spent; merging the same document again does not
    // bring it back (see merge_tombstones).
    if (tombstone != local.calendar_event_tombstones.end()) local.calendar_event_tombstones.erase(tombstone);
    changed = true;
  }
  return changed;
}

bool merge_settings(AppData& local, const AppData& remote, std::uint64_t trusted) {
  const std::uint64_t remote_time = settings_time(remote);
  if (remote_time <= local.settings_updated_at_ms || remote_time > trusted) return false;
  local.alarm_lead_minutes = lead_minutes_in_range(remote.alarm_lead_minutes);
  local.alarm_volume_percent = tone_level_in_range(remote.alarm_volume_percent);
  const SnoozePair snooze = effective_snooze_pair(remote);
  local.alarm_snooze_short_minutes = snooze.short_minutes;
  local.alarm_snooze_long_minutes = snooze.long_minutes;
  local.settings_updated_at_ms = remote_time;
  return true;
}

}  // namespace

AppData cloud_view(const AppData& data) {
  AppData view = data;
  normalize_media_map(view.media);
  // An item goes only if it fails both tests: an episode stays under any key, and an item without
  // one needs the audio: prefix.
  std::erase_if(view.media, [](const auto& entry) {
    const MediaProgress& item = entry.second;
    return !item.episode && !item.key.starts_with("audio:");
  });
  for (auto& [key, item] : view.media) {
    item.file_path.reset();
    item.cover_path.reset();
    item.poster_path.reset();
  }
  return view;
}

bool merge_remote_state(AppData& local, const AppData& remote, std::uint64_t trusted) {
  bool changed = merge_media(local.media, remote.media);
  changed = merge_tombstones(local, remote.calendar_event_tombstones, trusted) || changed;
  changed = merge_events(local, remote, trusted) || changed;
  changed = merge_settings(local, remote, trusted) || changed;
  if (remote.updated_at_ms > local.updated_at_ms && remote.updated_at_ms <= trusted) {
    local.updated_at_ms = remote.updated_at_ms;
    changed = true;
  }
  return changed;
}

}  // namespace velmot::storage

/*
 * Holds no state: the selection rests on the due check, and that on the alarm's moment, which is
 * worked out afresh from the event and the lead time on each call. An edited event or a changed
 * lead time therefore counts from the next call on.
 */
#include "alarm/alarm_schedule.h"

#include "os/saturating.h"

namespace velmot::alarm {

namespace {
constexpr std::uint64_t kMsPerMinute = 60'000;
}  // namespace

std::uint64_t scheduled_ms(const storage::CalendarEvent& event) { return event.alarm_at_ms.value_or(event.start_ms); }

std::uint64_t alarm_window_start(const storage::CalendarEvent& event, std::uint32_t lead_minutes) {
  // A scheduled time of 500'000 with a lead of 10 minutes (600'000 ms) gives 0; a plain unsigned
  // subtraction would wrap to a huge moment that never comes.
  return os::subtract_saturating(scheduled_ms(event), std::uint64_t{lead_minutes} * kMsPerMinute);
}

std::uint64_t alarm_moment(const storage::CalendarEvent& event, std::uint32_t lead_minutes) {
  return event.snooze_until_ms ? *event.snooze_until_ms : alarm_window_start(event, lead_minutes);
}

bool is_due(const storage::CalendarEvent& event, std::uint32_t lead_minutes, std::uint64_t now) {
  // Both bounds are inclusive: start and end at 600'000 with a 5 minute lead ring from 300'000
  // through 600'000.
  return !event.alarm_acknowledged && (event.end_ms >= now || event.snooze_until_ms) &&
         now >= alarm_moment(event, lead_minutes);
}

std::optional<DueAlarm> next_due_alarm(const storage::EventMap& events, std::uint32_t lead_minutes, std::uint64_t now) {
  const storage::EventMap::value_type* best = nullptr;
  for (const auto& entry : events) {
    if (!is_due(entry.second, lead_minutes, now)) continue;
    // The strict comparison keeps the earlier entry on a tie.
    if (!best || alarm_moment(entry.second, lead_minutes) < alarm_moment(best->second, lead_minutes)) best = &entry;
  }
  if (!best) return std::nullopt;
  // The answer finds the event again by its key in the map.
  return DueAlarm{best->first, best->second.title, scheduled_ms(best->second), best->second.source};
}

bool forget_ended_events(storage::AppData& data, std::uint64_t now, std::uint64_t saved_at) {
  if (!storage::drop_ended_events(data.calendar_events, now)) return false;
  data.updated_at_ms = saved_at;
  return true;
}

}  // namespace velmot::alarm

// When an event's alarm is due, which alarm rings next, and which events are old enough to be
// forgotten. Pure functions of the events, the lead time and the current time; the alarm worker
// and the power monitor both use them. Times are ms since the Unix epoch; sums saturate and
// differences stop at 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/app_data.h"
#include "storage/calendar_horizon.h"

namespace velmot::alarm {

// An event that ended more than this long ago is forgotten: as long as the copies of it that come
// from other computers are kept, so that none comes back once it is forgotten here.
inline constexpr std::uint64_t kForgetAfterMs = storage::kEndedEventKeptMs;

// The time the alarm refers to: alarm_at_ms when set, else start_ms.
std::uint64_t scheduled_ms(const storage::CalendarEvent& event);
// Where the alarm window opens: the scheduled time minus the lead time.
std::uint64_t alarm_window_start(const storage::CalendarEvent& event, std::uint32_t lead_minutes);
// snooze_until_ms when the alarm is snoozed (the lead time then no longer applies), otherwise
// the start of the alarm window.
std::uint64_t alarm_moment(const storage::CalendarEvent& event, std::uint32_t lead_minutes);
// Not acknowledged and its moment reached, while the event has not ended (end_ms >= now) or a
// snooze is pending: a snooze that reaches past the end still rings (an event without an end
// ends at its start, a local reminder 15 minutes after it), until the event is forgotten.
bool is_due(const storage::CalendarEvent& event, std::uint32_t lead_minutes, std::uint64_t now);

// What the alarm box needs of the event that rings.
struct DueAlarm {
  std::string id;
  std::string title;
  std::uint64_t scheduled_ms = 0;
  storage::CalendarSource source = storage::CalendarSource::local;
  bool operator==(const DueAlarm&) const = default;
};
// The due event with the smallest moment; between equal moments the first in the map's order.
std::optional<DueAlarm> next_due_alarm(const storage::EventMap& events, std::uint32_t lead_minutes, std::uint64_t now);

// Removes every event that ended more than a day before `now`, without a deletion mark: every
// computer forgets ended events by the same rule and drops copies of them on arrival
// (calendar_horizon.h), while a mark stamped by a clock ahead would delete upcoming events on
// every other computer. Sets the document's updated_at_ms to `saved_at`; true when any was removed.
bool forget_ended_events(storage::AppData& data, std::uint64_t now, std::uint64_t saved_at);

}  // namespace velmot::alarm

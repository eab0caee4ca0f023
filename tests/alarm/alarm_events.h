// Calendar events for the alarm and power tests, on a morning whose 10:00 is kTen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/app_data.h"

namespace velmot::alarm::testing_events {

// All times here are in milliseconds, so kTen + 5 * kMinute is 10:05.
inline constexpr std::uint64_t kMinute = 60'000;
inline constexpr std::uint64_t kHour = 60 * kMinute;
inline constexpr std::uint64_t kTen = 1'782'900'000'000;  // 2026-07-01 10:00 UTC

// Sets no alarm, snooze or acknowledgement; the helpers below add those.
inline storage::CalendarEvent event(const std::string& id, std::uint64_t start_ms, std::uint64_t end_ms) {
  storage::CalendarEvent e;
  e.id = id;
  e.title = "Event " + id;
  e.start_ms = start_ms;
  e.end_ms = end_ms;
  return e;
}

// Like the next two helpers, takes the event by value and returns the changed copy, so calls can
// be nested and the caller's event stays as it was.
inline storage::CalendarEvent with_alarm_at(storage::CalendarEvent e, std::uint64_t at) {
  e.alarm_at_ms = at;
  return e;
}
inline storage::CalendarEvent snoozed_until(storage::CalendarEvent e, std::uint64_t until) {
  e.snooze_until_ms = until;
  return e;
}
inline storage::CalendarEvent acknowledged(storage::CalendarEvent e) {
  e.alarm_acknowledged = true;
  return e;
}

// Stored under its own id, so adding a second event with the same id replaces the first.
inline void add(storage::AppData& data, const storage::CalendarEvent& e) { data.calendar_events[e.id] = e; }

}  // namespace velmot::alarm::testing_events

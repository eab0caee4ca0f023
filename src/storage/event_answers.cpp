/*
 * Compares the alarm timing of two copies of an event and carries the user's answers from one copy
 * into the other.
 */
#include "storage/event_answers.h"

namespace velmot::storage {

bool same_alarm_times(const CalendarEvent& a, const CalendarEvent& b) {
  return a.start_ms == b.start_ms && a.end_ms == b.end_ms && a.all_day == b.all_day && a.alarm_at_ms == b.alarm_at_ms;
}

bool keep_answers(CalendarEvent& kept, const CalendarEvent& other) {
  bool changed = false;
  if (other.alarm_acknowledged && !kept.alarm_acknowledged) {
    kept.alarm_acknowledged = true;
    changed = true;
  }
  // A kept snooze of 500 against 900 becomes 900; equal snoozes count as no change.
  if (other.snooze_until_ms && (!kept.snooze_until_ms || *other.snooze_until_ms > *kept.snooze_until_ms)) {
    kept.snooze_until_ms = other.snooze_until_ms;
    changed = true;
  }
  return changed;
}

}  // namespace velmot::storage

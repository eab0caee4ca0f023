// The user's alarm answers on two copies of one calendar event. While both copies put the alarm
// at the same time, an answer given on either copy holds for the merged one: which copy is newer
// says nothing about the answer, since a feed's LAST-MODIFIED, another computer's refresh of the
// same occurrence or a clock ahead of ours can all stamp the unanswered copy later.
#pragma once

#include "storage/app_data.h"

namespace velmot::storage {

// Start, end, all-day flag and alarm time (both absent, or both present and equal) agree.
bool same_alarm_times(const CalendarEvent& a, const CalendarEvent& b);

// Gives `kept` the acknowledgement if `other` has it, and the later of the two snoozes; true
// when `kept` changed. Call only for copies whose alarm times agree.
bool keep_answers(CalendarEvent& kept, const CalendarEvent& other);

}  // namespace velmot::storage

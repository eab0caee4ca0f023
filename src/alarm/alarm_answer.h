// The user's answer to an alarm box and what it changes in the event.
#pragma once

#include <cstdint>
#include <string_view>

#include "storage/alarm_settings.h"
#include "storage/app_data.h"

namespace velmot::alarm {

// Yes, No, Cancel, or a box that failed or was closed because the program is stopping.
enum class AlarmAnswer { snooze_short, snooze_long, acknowledge, interrupted };

// What the box returned: a button, or none when it could not be shown.
enum class BoxResult { yes, no, cancel, none };

// The answer a box's result stands for. The closer takes the box away with WM_CLOSE, which makes
// it return Cancel, so Cancel after the closer acted means the program stopped (interrupted).
// Yes and No are the user's, given before: a box on its way out (under Wine without a window
// manager that takes two seconds) can still be found and sent WM_CLOSE by the closer.
AlarmAnswer answer_of_box(BoxResult result, bool closed_by_closer);

// Writes the answer given at `now` into the event `id`: a snooze sets snooze_until_ms to `now`
// plus the chosen length (limited to 1 to 120 minutes), an acknowledgement sets
// alarm_acknowledged and clears the snooze; both stamp the event as settings are stamped (the
// later of `now` and its previous time plus 1, so the answer wins over the copy it answered also
// when that copy was stamped by a clock ahead of ours) and the document with `now`.
// False, changing nothing, for an interrupted box, for an event that no longer exists, and for
// one whose scheduled time is no longer `shown_scheduled_ms`, the time the box showed: a sync
// moved the occurrence (it keeps its id) while the box was open, and the answer was given to the
// old time, not to the alarm of the new one.
bool apply_alarm_answer(storage::AppData& data, std::string_view id, std::uint64_t shown_scheduled_ms,
                        AlarmAnswer answer, storage::SnoozePair snooze, std::uint64_t now);

}  // namespace velmot::alarm

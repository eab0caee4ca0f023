// The user's answer to an alarm box and what it changes in the event.
#pragma once

#include <cstdint>
#include <string_view>

#include "storage/alarm_settings.h"
#include "storage/app_data.h"

namespace velmot::alarm {

// A snooze, an acknowledgement, or a box that failed or was closed because the program is stopping.
enum class AlarmAnswer { snooze_short, snooze_long, acknowledge, interrupted };

// What the box returned, or none when it could not be shown. The task dialog names its answers
// in its buttons, and closing it without one (its X, Escape, Alt+F4) only puts the alarm off;
// the plain box that stands in for it when it cannot be shown offers Yes, No and Cancel.
enum class BoxResult {
  snooze_short,  // a snooze button of the task dialog, or Yes
  snooze_long,   // or No
  acknowledge,   // the task dialog's "Acknowledge"
  dismissed,     // the task dialog closed without an answer
  cancel,        // the plain box's Cancel, which acknowledges there
  none,
};

// The answer a box's result stands for. The closer takes the box away with WM_CLOSE, which
// makes the task dialog return as dismissed and the plain box as Cancel, so either of them after
// the closer acted means the program stopped (interrupted). A button is the user's, given
// before: a box on its way out can still be found and sent WM_CLOSE by the closer.
AlarmAnswer answer_of_box(BoxResult result, bool closed_by_closer);

// Writes the answer given at `now` into the event `id`: a snooze sets snooze_until_ms to `now`
// plus the chosen length (limited to 1 to 120 minutes), an acknowledgement sets
// alarm_acknowledged and clears the snooze; both stamp the event just after its previous time
// (so the answer wins over the copy it answered, whichever clock stamped that, yet never over a
// mark that removed that copy; a previous time beyond what this clock believes counts as that
// bound, stamp_trust.h) and the document with `now`. The snooze time stays absolute: a snooze
// given on a computer whose clock runs ahead rings that much later on the others.
// False, changing nothing, for an interrupted box, for an event that no longer exists, and for
// one whose scheduled time is no longer `shown_scheduled_ms`, the time the box showed: a sync
// moved the occurrence (it keeps its id) while the box was open, and the answer was given to the
// old time, not to the alarm of the new one.
bool apply_alarm_answer(storage::AppData& data, std::string_view id, std::uint64_t shown_scheduled_ms,
                        AlarmAnswer answer, storage::SnoozePair snooze, std::uint64_t now);

}  // namespace velmot::alarm

// Merges one feed's freshly imported events into the stored state while keeping the user's
// alarm answers for occurrences whose times did not change.
#pragma once

#include <vector>

#include "os/result.h"
#include "storage/app_data.h"
#include "storage/state_store.h"

namespace velmot::calendar {

// Call with the state lock held. Stored events of `source` that this computer's previous import
// of the feed produced and `events` no longer holds are removed and tombstoned, the mark stamped
// after the removed copy (stamp_after; feed_ids.h: events that another computer's link brought
// are left to that computer); incoming events clear, unless the mark is later than the stamp the
// import gives them and within what this clock believes (then the event stays deleted); they clear
// their tombstones. An event whose start, end, all-day flag and alarm time are unchanged keeps
// its acknowledgement and snooze (a new title alone keeps them); a re-timed one loses them.
// Entries of another source are ignored, so an empty list clears what this computer's import of
// the feed brought. Saves the state and, when it changed, the record of the feed's ids; on a
// failed save the merge stays in memory and the error is returned.
Status apply_feed_events(storage::StateStore& store, storage::CalendarSource source,
                         const std::vector<storage::CalendarEvent>& events);

}  // namespace velmot::calendar

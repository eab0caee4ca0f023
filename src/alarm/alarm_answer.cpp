#include "alarm/alarm_answer.h"

#include <algorithm>
#include <string>

#include "alarm/alarm_schedule.h"
#include "os/saturating.h"
#include "storage/stamp_trust.h"

namespace velmot::alarm {

AlarmAnswer answer_of_box(BoxResult result, bool closed_by_closer) {
  switch (result) {
    case BoxResult::snooze_short: return AlarmAnswer::snooze_short;
    case BoxResult::snooze_long: return AlarmAnswer::snooze_long;
    case BoxResult::acknowledge: return AlarmAnswer::acknowledge;
    case BoxResult::dismissed: return closed_by_closer ? AlarmAnswer::interrupted : AlarmAnswer::snooze_short;
    case BoxResult::cancel: return closed_by_closer ? AlarmAnswer::interrupted : AlarmAnswer::acknowledge;
    case BoxResult::none: break;
  }
  return AlarmAnswer::interrupted;
}

bool apply_alarm_answer(storage::AppData& data, std::string_view id, std::uint64_t shown_scheduled_ms,
                        AlarmAnswer answer, storage::SnoozePair snooze, std::uint64_t now) {
  if (answer == AlarmAnswer::interrupted) return false;
  const auto it = data.calendar_events.find(std::string(id));
  if (it == data.calendar_events.end()) return false;
  storage::CalendarEvent& event = it->second;
  if (scheduled_ms(event) != shown_scheduled_ms) return false;
  if (answer == AlarmAnswer::acknowledge) {
    event.alarm_acknowledged = true;
    event.snooze_until_ms.reset();
  } else {
    const std::uint32_t minutes =
        std::clamp(answer == AlarmAnswer::snooze_short ? snooze.short_minutes : snooze.long_minutes,
                   storage::kSnoozeMinutesLowest, storage::kSnoozeLongHighest);
    event.snooze_until_ms = os::add_saturating(now, std::uint64_t{minutes} * 60'000u);
  }
  // Just after the copy it answers, not at this clock's time: a mark that removed that copy is
  // itself later than it (stamp_after), so an answer given before the mark arrived never wins
  // over the mark and brings the event back. The answer needs no later stamp to hold; the merge
  // keeps it on every copy with the same times (event_answers.h).
  event.updated_at_ms = os::add_saturating(std::min(event.updated_at_ms, storage::trusted_until(now)), std::uint64_t{1});
  data.updated_at_ms = now;
  return true;
}

}  // namespace velmot::alarm

/*
 * Works in two steps: power_wants reduces the calendar to a flag and one moment, and
 * apply_power_wants compares those with PowerMemory and makes only the calls that are needed. The
 * memory changes to match what Windows accepted, so a refused call is tried again on the next
 * pass.
 */
#include "alarm/power_plan.h"

#include <algorithm>
#include <limits>

#include "alarm/alarm_schedule.h"
#include "os/saturating.h"

namespace velmot::alarm {

namespace {

// A balloon for a refused call unless one was shown already; remembered only when it showed.
void warn_once(bool& warned, std::string_view text, PowerCalls& calls) {
  if (!warned) warned = calls.show_balloon(text);
}

void apply_keep_awake(PowerMemory& m, bool wanted, std::uint64_t monotonic_now, PowerCalls& calls) {
  // Nothing is held and nothing is wanted, so Windows is not called.
  if (!wanted && !m.awake_applied) return;
  if (!wanted) {
    if (calls.release_awake()) {
      m.awake_applied = false;
      m.awake_warned = false;
    }
  } else {
    const bool repeat_due =
        !m.last_awake_call || os::subtract_saturating(monotonic_now, *m.last_awake_call) >= kKeepAwakeRepeatMs;
    // With a request in force, a call at 10,000 ms is repeated from 40,000 ms on; a refused one is
    // not in force and does not wait.
    if (m.awake_applied && !repeat_due) return;
    if (calls.keep_awake()) {
      m.awake_applied = true;
      m.awake_warned = false;
    } else {
      warn_once(m.awake_warned, kKeepAwakeRefused, calls);
    }
  }
  m.last_awake_call = monotonic_now;
}

void apply_wake_timer(PowerMemory& m, const std::optional<std::uint64_t>& wake_at, PowerCalls& calls) {
  if (!calls.timer_exists()) {
    if (wake_at) warn_once(m.timer_warned, kWakeTimerNotCreated, calls);
    return;
  }
  // Armed for 5000 and now wanting 7000 counts as moved and arms again; wanting 5000 still returns
  // below; wanting nothing only cancels.
  const bool moved = wake_at && m.timer_armed && wake_at != m.armed_moment;
  if (!moved && wake_at.has_value() == m.timer_armed) return;
  calls.cancel_timer();
  // Cleared before the new attempt, so a rejected timer counts as unarmed and the next pass tries
  // again.
  m.timer_armed = false;
  if (!wake_at) return;
  if (calls.set_timer(*wake_at)) {
    m.timer_armed = true;
    m.armed_moment = wake_at;
    m.timer_warned = false;
  } else {
    warn_once(m.timer_warned, kWakeTimerRejected, calls);
  }
}

}  // namespace

PowerWants power_wants(const storage::AppData& data, std::uint64_t now) {
  const std::uint32_t lead = data.alarm_lead_minutes;
  PowerWants wants;
  for (const auto& [id, event] : data.calendar_events) {
    if (event.end_ms >= now && now >= alarm_window_start(event, lead)) wants.awake = true;
    // Woken for a moment only when the alarm will ring then: a snooze past the end does.
    const std::uint64_t moment = alarm_moment(event, lead);
    // Due is tested at the future moment, not at now.
    if (moment <= now || !is_due(event, lead, moment)) continue;
    if (!wants.wake_at || moment < *wants.wake_at) wants.wake_at = moment;
  }
  return wants;
}

std::int64_t wake_due_time(std::uint64_t moment) {
  constexpr std::uint64_t kUnixEpochAfter1601Ms = 11'644'473'600'000;
  // The cap keeps the sum and the multiplication below within int64. Moment 0 gives
  // 116,444,736,000,000,000.
  constexpr std::uint64_t kLargestMs = std::numeric_limits<std::int64_t>::max() / 10'000 - kUnixEpochAfter1601Ms;
  return static_cast<std::int64_t>((std::min(moment, kLargestMs) + kUnixEpochAfter1601Ms) * 10'000);
}

bool wake_timer_accepted(bool set_result, std::uint32_t last_error) {
  return set_result && last_error != kErrorNotSupported;
}

void apply_power_wants(PowerMemory& memory, const PowerWants& wants, std::uint64_t monotonic_now, PowerCalls& calls) {
  apply_keep_awake(memory, wants.awake, monotonic_now, calls);
  apply_wake_timer(memory, wants.wake_at, calls);
}

void release_power(PowerCalls& calls) {
  (void)calls.release_awake();
  if (calls.timer_exists()) calls.cancel_timer();
}

}  // namespace velmot::alarm

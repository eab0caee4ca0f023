#include "alarm/alarm_worker.h"

#include <utility>

#include "alarm/alarm_message.h"
#include "alarm/alarm_schedule.h"
#include "alarm/alarm_tone.h"
#include "shared_state/shared_state.h"
#include "storage/alarm_settings.h"

namespace velmot::alarm {

namespace {

constexpr std::chrono::milliseconds kPassInterval{1000};

bool stopping() { return shared_state::stop_requested.load(std::memory_order_acquire); }

// What a pass learns under the lock.
struct PassView {
  bool forgot = false;  // old events were removed and saved
  std::optional<DueAlarm> due;
  storage::SnoozePair snooze;
  std::uint8_t tone_level = 0;
};

// Forgetting comes first, so an event removed in this pass cannot be picked as the next alarm.
PassView look(shared_state::SharedState& shared, std::uint64_t now, const AlarmServices& services) {
  storage::StateStore& store = shared.store;
  PassView view;
  // A failed save stays unreported; the removal stays in memory for the next save.
  if (forget_ended_events(store.data, now, services.now_ms())) view.forgot = save_state(store).ok();
  view.snooze = storage::effective_snooze_pair(store.data);
  view.tone_level = store.data.alarm_volume_percent;
  view.due = next_due_alarm(store.data.calendar_events, store.data.alarm_lead_minutes, now);
  return view;
}

// The event is looked up again: a sync may have changed, moved or removed it while the box was
// open.
void record(shared_state::SharedState& shared, const DueAlarm& due, AlarmAnswer answer, storage::SnoozePair snooze,
            std::uint64_t now) {
  // The event is left untouched, so it stays due and rings on a later pass; during a stop no
  // warning is set.
  if (answer == AlarmAnswer::interrupted) {
    if (!stopping()) shared.warning = std::string(kAlarmInterruptedWarning);
    return;
  }
  // When nothing was changed, nothing is saved.
  if (!apply_alarm_answer(shared.store.data, due.id, due.scheduled_ms, answer, snooze, now)) return;
  if (Status saved = save_state(shared.store); !saved) shared.warning = saved.error().text;
}

}  // namespace

PassEnd alarm_pass(shared_state::SharedStateLock& state, const AlarmServices& services) {
  const std::uint64_t now = services.now_ms();
  PassView view;
  {
    auto shared = state.lock();
    if (shared.poisoned()) return PassEnd::sleep;
    view = look(*shared, now, services);
  }
  if (view.forgot) services.repaint();
  if (!view.due) return PassEnd::sleep;

  services.pause_player();
  services.repaint();
  // The answer is recorded once: when the box hands it over, or else when the box has returned.
  bool recorded = false;
  const auto record_once = [&](AlarmAnswer answer) {
    if (std::exchange(recorded, true)) return;
    {
      auto shared = state.lock();
      if (!shared.poisoned()) record(*shared, *view.due, answer, view.snooze, services.now_ms());
    }
    services.repaint();
  };
  AlarmAnswer answer = AlarmAnswer::interrupted;
  if (!stopping()) {
    const std::string when = scheduled_time_text(services.local_time(view.due->scheduled_ms));
    answer = services.ring({alarm_box_text(view.due->title, when, view.due->source, view.snooze, view.tone_level),
                            alarm_tone_wav(view.tone_level)},
                           record_once);
  }
  record_once(answer);
  return stopping() ? PassEnd::stop : PassEnd::sleep;
}

void alarm_worker(shared_state::SharedStateLock& state, const AlarmServices& services) {
  while (!stopping()) {
    if (alarm_pass(state, services) == PassEnd::stop) return;
    // The pause follows the pass, so time spent in an open box adds to the interval.
    services.sleep(kPassInterval);
  }
}

}  // namespace velmot::alarm

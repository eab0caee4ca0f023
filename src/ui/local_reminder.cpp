/*
 * Builds a complete calendar event from a title and a start, puts it into the store's map under
 * its own id and leaves the writing to save_state.
 */
#include "ui/local_reminder.h"

#include <atomic>
#include <string>

#include "calendar/ical/event_title.h"
#include "os/os.h"
#include "os/saturating.h"
#include "storage/app_data.h"
#include "storage/state_store.h"

namespace velmot::ui {

namespace {

constexpr std::uint64_t kReminderLengthMs = 900000;

// Counts reminders made by this process, so two in the same millisecond differ.
std::atomic<std::uint64_t> reminder_counter{0};

}  // namespace

Status create_local_reminder(storage::StateStore& store, std::string_view title, std::uint64_t start_ms,
                             std::uint64_t now_ms) {
  storage::CalendarEvent event;
  // Time, process and counter together keep ids apart, as in "local-1000-42-0"; the counter
  // restarts at 0 with each process.
  event.id = "local-" + std::to_string(now_ms) + "-" + std::to_string(os::process_id()) + "-" +
             std::to_string(reminder_counter.fetch_add(1));
  event.title = calendar::ical::normalize_event_title(title);
  event.start_ms = start_ms;
  // A start near the top of the range gives the largest value instead of wrapping to an end before
  // the start.
  event.end_ms = os::add_saturating(start_ms, kReminderLengthMs);
  event.all_day = false;
  event.source = storage::CalendarSource::local;
  event.updated_at_ms = now_ms;
  // A separate copy for the key, since the event is moved from in the same call.
  const std::string id = event.id;
  store.data.calendar_events.insert_or_assign(id, std::move(event));
  store.data.updated_at_ms = now_ms;
  return storage::save_state(store);
}

}  // namespace velmot::ui

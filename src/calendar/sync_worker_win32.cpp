/*
 * Binds the sync loop to the real vault, download, import, tray and clock functions, then runs it
 * on the calling thread until it ends.
 */
#include "calendar/sync_worker.h"

#include "calendar/feed/credential_vault.h"
#include "calendar/feed/feed_fetch.h"
#include "calendar/ical/ical_import.h"
#include "os/os.h"
#include "shared_state/tray_balloon.h"

namespace velmot::calendar {

// Both parameters are taken by value and `services` is a local, so all three outlive the loop that
// borrows them by reference.
void calendar_sync_worker(shared_state::SignalReceiver signals, shared_state::SharedStateHandle state) {
  const SyncServices services{
      .load_credentials = feed::load_calendar_credentials,
      .download = feed::download_feed,
      .import = [](std::string_view text,
                   storage::CalendarSource source) { return ical::import_calendar_feed(text, source); },
      .show_balloon = shared_state::show_tray_balloon,
      .request_repaint = shared_state::request_repaint,
      .now_ms = os::now_ms,
      .monotonic_ms = [] { return static_cast<std::int64_t>(os::monotonic_ms()); },
  };
  run_sync_worker(signals, *state, services, shared_state::stop_requested);
}

}  // namespace velmot::calendar

/*
 * Runs the program from the single-instance check to the exit code. It opens the storage, sets up
 * the balloon and the sync signal, starts four workers on the shared state and then runs the user
 * interface on the calling thread. When that returns, the workers are told to stop and are joined
 * before the last flush.
 */
#include "app/startup_win32.h"

#include <windows.h>

#include <array>
#include <string>

#include "app/alarm_threads_win32.h"
#include "app/shutdown.h"
#include "app/tray_icon_win32.h"
#include "app/user_interface_win32.h"
#include "calendar/feed/trace_file_sink.h"
#include "calendar/sync_worker.h"
#include "media/media_watcher.h"
#include "os/unique_win32.h"
#include "shared_state/shared_state.h"
#include "shared_state/standard_error.h"
#include "shared_state/tray_balloon.h"
#include "shared_state/worker_thread.h"
#include "storage/state_store.h"
#include "ui/panel_images.h"

namespace velmot::app {

namespace {

constexpr shared_state::WorkerSpec kCalendarSync{"quorlin-calendar-sync", "calendar sync",
                                                 "failed to start calendar sync worker"};
constexpr shared_state::WorkerSpec kPowerMonitor{"quorlin-power-monitor", "power monitor",
                                                 "failed to start power monitor"};
constexpr shared_state::WorkerSpec kCalendarAlarm{"quorlin-calendar-alarm", "calendar alarm",
                                                  "failed to start calendar alarm worker"};
constexpr shared_state::WorkerSpec kPotPlayerWatch{"quorlin-potplayer-watch", "PotPlayer watcher",
                                                   "failed to start media watcher"};

// Takes the player's services as they come and replaces only the repaint.
media::WatchServices media_watch_services() {
  media::WatchServices services = media::player_watch_services();
  // A new poster or cover is prepared for the panel as soon as it is stored, not at the click.
  services.repaint = [] {
    shared_state::request_repaint();
    ui::panel_images().wake();
  };
  return services;
}

}  // namespace

int run_velmot() {
  SetLastError(0);
  // The Local prefix limits the name to the Windows session, so another logged-on session can run
  // its own instance.
  os::UniqueHandle instance_mutex(CreateMutexW(nullptr, TRUE, L"Local\\Quorlin.Tray.Application.Singleton"));
  // Read at once, before another call can change it.
  const DWORD mutex_error = GetLastError();
  // CreateMutexW returns a valid handle even when the name exists; only the last error tells the
  // two cases apart.
  if (instance_mutex && mutex_error == ERROR_ALREADY_EXISTS) return 0;  // another instance runs
  if (!instance_mutex) {
    shared_state::write_standard_error_line("Could not create the Velmot instance mutex (Windows error " +
                                            std::to_string(mutex_error) + ").");
    return 1;
  }

  Result<storage::StateStore> store = storage::open_store();
  if (!store) {
    shared_state::write_standard_error_line("Could not open Velmot storage: " + store.error().text);
    return 1;
  }
  const shared_state::SharedStateHandle state = shared_state::make_shared_state(std::move(store).value());
  const std::unique_ptr<calendar::feed::TraceFileSink> trace_file =
      calendar::feed::install_trace_file_from_environment();

  // Registered before the workers start, because the power monitor sends its warnings through it.
  shared_state::register_tray_balloon(show_tray_balloon);
  shared_state::SignalChannel channel = shared_state::make_signal_channel();
  (void)shared_state::sync_signal.set(channel.sender);

  // Started in this order and joined in the reverse one.
  std::array<shared_state::WorkerThread, 4> workers{
      shared_state::WorkerThread(
          kCalendarSync, [receiver = std::make_shared<shared_state::SignalReceiver>(std::move(channel.receiver)),
                          state]() mutable { calendar::calendar_sync_worker(std::move(*receiver), state); }),
      shared_state::WorkerThread(kPowerMonitor, [state] { run_power_monitor(state); }),
      shared_state::WorkerThread(kCalendarAlarm, [state] { run_alarm_worker(state); }),
      shared_state::WorkerThread(kPotPlayerWatch, [state] { media::media_watcher(state, media_watch_services()); }),
  };
  (void)shared_state::global_state.set(state);

  bool failed = false;
  // A failed interface does not return early: the workers still have to be stopped and joined, and
  // the state flushed.
  if (Status ui = run_user_interface(); !ui) {
    shared_state::write_standard_error_line("Velmot UI failed: " + ui.error().text);
    failed = true;
  }

  // Set before the sync request, so a worker woken by that request already finds the flag.
  shared_state::stop_requested.store(true, std::memory_order_release);
  shared_state::request_calendar_sync();
  if (shared_state::join_in_reverse_order(workers)) failed = true;
  // With the workers joined, none of them can change the state after this flush. A failed flush
  // does not alter the exit code.
  flush_cloud_at_shutdown(*state);
  // Detached before trace_file is destroyed on return, so no pointer to a dead sink remains.
  calendar::feed::set_trace_sink(nullptr);
  return failed ? 1 : 0;
}

}  // namespace velmot::app

/*
 * Runs the program from its first step to its exit code: it installs the crash handler, lets only
 * the first instance in the session go on, opens the store, starts the workers on one shared state
 * and stays in the user interface until that returns. The finish lambda is the shared ending for a
 * normal return and for the end of the Windows session: workers joined, cloud copy flushed, clean
 * end recorded. The early returns come before it and so leave the last clean end as it was.
 */
#include "app/startup_win32.h"

#include <windows.h>

#include <array>
#include <string>

#include "app/alarm_threads_win32.h"
#include "app/crash_handler_win32.h"
#include "app/crash_record.h"
#include "app/running_instance_win32.h"
#include "app/shell_cells_win32.h"
#include "app/shutdown.h"
#include "app/tray_icon_win32.h"
#include "app/user_interface_win32.h"
#include "calendar/feed/trace_file_sink.h"
#include "calendar/sync_worker.h"
#include "media/media_watcher.h"
#include "os/os.h"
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
  const Result<std::string> data_folder = storage::data_folder();
  // Without a data folder the start goes on, but no crash handler is installed and no clean end is
  // read or recorded.
  if (data_folder) install_crash_handler(*data_folder);

  // CreateMutexW returns a valid handle even when the mutex already exists, and only the last
  // error tells the two cases apart. It is therefore cleared before the call and read straight
  // after it, before another call can overwrite it.
  SetLastError(0);
  // Held until this function returns, so a start during the shutdown below still finds the mutex
  // and leaves.
  os::UniqueHandle instance_mutex(CreateMutexW(nullptr, TRUE, L"Local\\Quorlin.Tray.Application.Singleton"));
  const DWORD mutex_error = GetLastError();
  if (instance_mutex && mutex_error == ERROR_ALREADY_EXISTS) {
    show_running_instance_panel();
    return 0;
  }
  if (!instance_mutex) {
    shared_state::write_standard_error_line("Could not create the Velmot instance mutex (Windows error " +
                                            std::to_string(mutex_error) + ").");
    return 1;
  }

  // Windows starts the program again after a crash, a hang or an update that ended it.
  RegisterApplicationRestart(nullptr, 0);
  // Read before anything of this run can crash.
  const bool crashed = data_folder && crashed_since_clean_end(*data_folder);

  Result<storage::StateStore> store = storage::open_store();
  if (!store) {
    shared_state::write_standard_error_line("Could not open Velmot storage: " + store.error().text);
    return 1;
  }
  const shared_state::SharedStateHandle state = shared_state::make_shared_state(std::move(store).value());
  const std::unique_ptr<calendar::feed::TraceFileSink> trace_file =
      calendar::feed::install_trace_file_from_environment();

  // The balloon function and the sync channel are set up before the workers start, so that they
  // are in place for the first use.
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
  // Refers to `workers` and `*state` without owning them; as it is declared after both, it is
  // destroyed before them.
  WorkerShutdown shutdown(workers, *state);
  // Can run twice: at the end of the Windows session, and again once the message loop has quit.
  // The second time the shutdown repeats its answer and the clean end is only written with a later
  // time. Recording comes after the joins, so a crash while the workers stop still leaves a dump
  // without a later clean end.
  const auto finish = [&] {
    const bool worker_failed = shutdown.finish();
    // A failed record only means that a later start may count an old crash as new.
    if (data_folder) (void)record_clean_end(*data_folder, os::now_ms());
    return worker_failed;
  };
  shell_cells().end_session = [&finish] { (void)finish(); };
  // `crashed` is true only when data_folder holds a value, so the dereference is valid.
  if (crashed) shell_cells().crash_to_tell = *data_folder;

  bool failed = false;
  // A failure here does not return early, because the workers still have to be joined and the
  // cloud copy flushed.
  if (Status ui = run_user_interface(); !ui) {
    shared_state::write_standard_error_line("Velmot UI failed: " + ui.error().text);
    failed = true;
  }

  if (finish()) failed = true;
  // The stored function refers to the local `finish`, while the shell cells are static and outlive
  // this call.
  shell_cells().end_session = nullptr;
  // Detached after the workers have been joined and before trace_file is destroyed, so that no
  // trace goes to a sink that is gone.
  calendar::feed::set_trace_sink(nullptr);
  return failed ? 1 : 0;
}

}  // namespace velmot::app

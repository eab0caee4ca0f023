/*
 * Binds the alarm and power loops to Windows; each function runs its loop on the calling thread
 * and returns once that loop ends.
 */
#include "app/alarm_threads_win32.h"

#include "alarm/alarm_worker.h"
#include "alarm/power_calls.h"
#include "alarm/power_monitor.h"
#include "media/player_control.h"
#include "os/os.h"
#include "shared_state/shared_state.h"
#include "shared_state/tray_balloon.h"

namespace velmot::app {

namespace {
// The result can be dropped because the alarm loop checks the stop flag itself after each sleep.
void sleep_for(std::chrono::milliseconds time) { (void)shared_state::sleep_unless_stopped(time); }
}  // namespace

void run_power_monitor(shared_state::SharedStateHandle state) {
  // Made on this thread: its keep-awake request lasts as long as the thread.
  const std::unique_ptr<alarm::PowerCalls> calls = alarm::windows_power_calls(shared_state::show_tray_balloon);
  alarm::power_monitor(*state, *calls, {os::now_ms, os::monotonic_ms, sleep_for});
}

void run_alarm_worker(shared_state::SharedStateHandle state) {
  // Filled by position: the pause and repaint calls both fit std::function<void()>, so swapping
  // them would still compile.
  alarm::alarm_worker(*state, {os::now_ms, os::local_date_time, media::pause_potplayer, shared_state::request_repaint,
                               alarm::ring_alarm, sleep_for});
}

}  // namespace velmot::app

// Stand-ins for the parts of the program that later work brings: the workers still to come (each
// only waits for stop_requested). The settings dialog's stand-in is in placeholder_windows_win32.h.
// Each is replaced where start-up and the tray commands call it.
#pragma once

#include "app/signals.h"

namespace velmot::app {

void power_monitor_placeholder(SharedStateHandle state);
void calendar_alarm_worker_placeholder(SharedStateHandle state);

}  // namespace velmot::app

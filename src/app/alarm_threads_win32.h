// The bodies of the power monitor and alarm worker threads, with Windows behind their services.
#pragma once

#include "shared_state/signals.h"

namespace velmot::app {

void run_power_monitor(SharedStateHandle state);
void run_alarm_worker(SharedStateHandle state);

}  // namespace velmot::app

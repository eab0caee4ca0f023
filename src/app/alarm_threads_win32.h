// The bodies of the power monitor and alarm worker threads, with Windows behind their services.
#pragma once

#include "shared_state/signals.h"

namespace velmot::app {

void run_power_monitor(shared_state::SharedStateHandle state);
void run_alarm_worker(shared_state::SharedStateHandle state);

}  // namespace velmot::app

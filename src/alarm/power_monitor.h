// The body of the "quorlin-power-monitor" thread: every two seconds it reads what the calendar
// events want of the machine's power and applies it through PowerCalls (power_plan.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "alarm/power_plan.h"
#include "shared_state/signals.h"

namespace velmot::alarm {

struct PowerServices {
  std::function<std::uint64_t()> now_ms;
  std::function<std::uint64_t()> monotonic_ms;
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Under the state lock; a poisoned lock wants nothing, which releases the request and cancels
// the timer.
PowerWants read_power_wants(shared_state::SharedStateLock& state, std::uint64_t now);

// Returns when stop_requested is set, after releasing the keep-awake request and cancelling the
// timer. `calls` belongs to this thread: the keep-awake request applies to the calling thread.
void power_monitor(shared_state::SharedStateLock& state, PowerCalls& calls, const PowerServices& services);

}  // namespace velmot::alarm

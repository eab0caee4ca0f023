/*
 * Repeats one pass until stop is requested, with the memory of earlier passes kept on this
 * thread's stack. The state lock is held only while the wants are computed, not during the Windows
 * calls or the sleep.
 */
#include "alarm/power_monitor.h"

#include "shared_state/shared_state.h"

namespace velmot::alarm {

namespace {
constexpr std::chrono::milliseconds kPassInterval{2000};
}  // namespace

PowerWants read_power_wants(shared_state::SharedStateLock& state, std::uint64_t now) {
  auto shared = state.lock();
  if (shared.poisoned()) return {};
  return power_wants(shared->store.data, now);
}

void power_monitor(shared_state::SharedStateLock& state, PowerCalls& calls, const PowerServices& services) {
  PowerMemory memory;
  while (!shared_state::stop_requested.load(std::memory_order_acquire)) {
    const std::uint64_t now = services.now_ms();
    apply_power_wants(memory, read_power_wants(state, now), services.monotonic_ms(), calls);
    // Stop is noticed only after this sleep.
    services.sleep(kPassInterval);
  }
  release_power(calls);
}

}  // namespace velmot::alarm

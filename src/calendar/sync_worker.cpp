/*
 * Runs passes on the calling thread, each followed by a repaint request and a wait.
 */
#include "calendar/sync_worker.h"

#include <string>

namespace velmot::calendar {

void run_sync_worker(shared_state::SignalReceiver& signals, shared_state::SharedStateLock& state,
                     const SyncServices& services, const std::atomic<bool>& stop) {
  std::string last_warning;
  while (!stop.load(std::memory_order_acquire)) {
    run_sync_pass(state, services, last_warning);
    services.request_repaint();
    // A stop set during this wait is noticed only after a message or the timeout ends it.
    if (signals.receive_for(kSyncInterval) == shared_state::Received::disconnected) return;
  }
}

}  // namespace velmot::calendar

/*
 * Alternates a sync pass with a wait on the signal channel, keeping one SyncMemory for the life of
 * the loop so that backoff and warnings carry over.
 */
#include "calendar/sync_worker.h"

#include <string>

namespace velmot::calendar {

void run_sync_worker(shared_state::SignalReceiver& signals, shared_state::SharedStateLock& state,
                     const SyncServices& services, const std::atomic<bool>& stop) {
  SyncMemory memory;
  bool asked = true;  // the first pass, at the start
  while (!stop.load(std::memory_order_acquire)) {
    run_sync_pass(state, services, memory, asked);
    services.request_repaint();
    const std::chrono::milliseconds wait =
        until_next_pass({&memory.feeds[0].schedule, &memory.feeds[1].schedule}, services.monotonic_ms(), kSyncInterval);
    const shared_state::Received received = signals.receive_for(wait);
    if (received == shared_state::Received::disconnected) return;
    // A wait that merely timed out leaves this false, so failing feeds keep their backoff.
    asked = received == shared_state::Received::signal;
  }
}

}  // namespace velmot::calendar

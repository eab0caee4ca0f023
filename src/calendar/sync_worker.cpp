#include "calendar/sync_worker.h"

#include <string>

namespace velmot::calendar {

void run_sync_worker(app::SignalReceiver& signals, app::SharedStateLock& state, const SyncServices& services,
                     const std::atomic<bool>& stop) {
  std::string last_warning;
  while (!stop.load(std::memory_order_acquire)) {
    run_sync_pass(state, services, last_warning);
    services.request_repaint();
    if (signals.receive_for(kSyncInterval) == app::Received::disconnected) return;
  }
}

}  // namespace velmot::calendar

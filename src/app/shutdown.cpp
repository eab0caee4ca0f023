/*
 * Ends the workers and writes the last cloud copy, keeping the answer in failed_ so that a second
 * call does no work. The flush follows the joins, so it includes what the workers changed while
 * stopping.
 */
#include "app/shutdown.h"

#include <string>

#include "shared_state/shared_state.h"
#include "shared_state/standard_error.h"
#include "storage/cloud_state.h"

namespace velmot::app {

void flush_cloud_at_shutdown(shared_state::SharedStateLock& state) {
  auto shared = state.lock();
  if (shared.poisoned()) {
    shared_state::write_standard_error_line("Could not flush Velmot cloud state: state lock poisoned.");
    return;
  }
  if (const Status flushed = storage::flush_cloud_state(shared->store); !flushed) {
    shared_state::write_standard_error_line("Could not flush Velmot cloud state: " + flushed.error().text);
  }
}

bool WorkerShutdown::finish() {
  if (failed_) return *failed_;
  // Set before the wake-up below, so that a worker woken by it can already see the stop.
  shared_state::request_stop();
  shared_state::request_calendar_sync();
  failed_ = shared_state::join_in_reverse_order(workers_);
  flush_cloud_at_shutdown(state_);
  return *failed_;
}

}  // namespace velmot::app

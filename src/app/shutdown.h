// The end of the workers: the stop request, their joins and the last cloud copy.
#pragma once

#include <optional>
#include <span>

#include "shared_state/signals.h"
#include "shared_state/worker_thread.h"

namespace velmot::app {

// Writes unshared changes to the cloud folder under the lock; a poisoned lock or a failed
// flush is reported on standard error and changes nothing else.
void flush_cloud_at_shutdown(shared_state::SharedStateLock& state);

// Requests the stop, wakes the calendar sync worker, joins `workers` in the reverse of their
// start order and flushes the cloud copy, once. Whichever comes first does it: the end of the
// Windows session, which must be done before its message returns (Windows may end the process
// then), or the end of the message loop. Call it on one thread only.
class WorkerShutdown {
 public:
  WorkerShutdown(std::span<shared_state::WorkerThread> workers, shared_state::SharedStateLock& state)
      : workers_(workers), state_(state) {}

  // True when a worker ended by a failure; a later call only answers the same again.
  bool finish();

 private:
  std::span<shared_state::WorkerThread> workers_;
  shared_state::SharedStateLock& state_;
  std::optional<bool> failed_;  // set once finished
};

}  // namespace velmot::app

// The process: one instance per session, the store, the shared state and its workers, the
// user interface, and the orderly shutdown.
#pragma once

namespace velmot::app {

// Returns the exit code: 0 after a normal end and when another instance runs, 1 after a failure.
int run_velmot();

}  // namespace velmot::app

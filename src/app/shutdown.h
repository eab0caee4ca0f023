// The last step of shutdown, after every worker has been joined.
#pragma once

#include "shared_state/signals.h"

namespace velmot::app {

// Writes unshared changes to the cloud folder under the lock; a poisoned lock or a failed
// flush is reported on standard error and changes nothing else.
void flush_cloud_at_shutdown(shared_state::SharedStateLock& state);

}  // namespace velmot::app

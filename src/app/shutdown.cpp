#include "app/shutdown.h"

#include <string>

#include "shared_state/shared_state.h"
#include "shared_state/standard_error.h"
#include "storage/cloud_state.h"

namespace velmot::app {

void flush_cloud_at_shutdown(SharedStateLock& state) {
  auto shared = state.lock();
  if (shared.poisoned()) {
    write_standard_error_line("Could not flush Velmot cloud state: state lock poisoned.");
    return;
  }
  if (const Status flushed = storage::flush_cloud_state(shared->store); !flushed) {
    write_standard_error_line("Could not flush Velmot cloud state: " + flushed.error().text);
  }
}

}  // namespace velmot::app

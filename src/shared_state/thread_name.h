// Names the calling thread for debuggers and process viewers, where the system can.
#pragma once

namespace velmot::shared_state {

void set_current_thread_name(const char* name);

}  // namespace velmot::shared_state

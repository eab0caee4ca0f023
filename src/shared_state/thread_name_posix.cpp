#include "shared_state/thread_name.h"

#include <pthread.h>

#include <string>

namespace velmot::shared_state {

void set_current_thread_name(const char* name) {
  // Linux keeps at most 15 bytes of a thread name.
  pthread_setname_np(pthread_self(), std::string(name).substr(0, 15).c_str());
}

}  // namespace velmot::shared_state

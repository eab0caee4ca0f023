// Leaves the shared state's lock poisoned, as a holder that failed while holding it would.
#pragma once

#include <stdexcept>

#include "shared_state/signals.h"

namespace velmot::test_support {

template <class T>
void poison(shared_state::PoisonableMutex<T>& lock) {
  try {
    auto guard = lock.lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {}
}

}  // namespace velmot::test_support

/*
 * Runs a poll loop on a second thread; finish raises a flag and joins, and is safe to repeat
 * because a joined thread is no longer joinable.
 */
#include "alarm/box_closer.h"

namespace velmot::alarm {

BoxCloser::BoxCloser(std::function<bool()> close, const std::atomic<bool>& stop, std::chrono::milliseconds poll)
    : thread_(&BoxCloser::watch, this, std::move(close), std::cref(stop), poll) {}

void BoxCloser::finish() noexcept {
  done_.store(true, std::memory_order_release);
  // The watch may be asleep, so this can block for about one poll.
  if (thread_.joinable()) thread_.join();
}

void BoxCloser::watch(std::function<bool()> close, const std::atomic<bool>& stop, std::chrono::milliseconds poll) {
  while (!done_.load(std::memory_order_acquire)) {
    if (stop.load(std::memory_order_acquire) && close()) {
      closed_.store(true, std::memory_order_release);
      return;
    }
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace velmot::alarm

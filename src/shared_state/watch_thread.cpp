#include "shared_state/watch_thread.h"

namespace velmot::shared_state {

WatchThread::WatchThread(std::function<bool()> act, std::chrono::milliseconds poll)
    : thread_(&WatchThread::watch, this, std::move(act), poll) {}

void WatchThread::finish() noexcept {
  done_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
}

void WatchThread::watch(std::function<bool()> act, std::chrono::milliseconds poll) {
  while (!done_.load(std::memory_order_acquire)) {
    if (act()) {
      acted_.store(true, std::memory_order_release);
      return;
    }
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace velmot::shared_state

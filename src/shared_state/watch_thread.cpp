/*
 * Calls act on the watching thread until it returns true or finish sets done_, sleeping on a
 * condition variable between calls.
 */
#include "shared_state/watch_thread.h"

namespace velmot::shared_state {

WatchThread::WatchThread(std::function<bool()> act, std::chrono::milliseconds poll)
    : thread_(&WatchThread::watch, this, std::move(act), poll) {}

void WatchThread::finish() noexcept {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  // The joinable test lets the destructor call finish again after an explicit call.
  if (thread_.joinable()) thread_.join();
}

void WatchThread::watch(std::function<bool()> act, std::chrono::milliseconds poll) {
  std::unique_lock<std::mutex> hold(mutex_);
  while (!done_) {
    // Unlocked during act, so finish can set done_ without waiting for it.
    hold.unlock();
    if (act()) {
      acted_.store(true, std::memory_order_release);
      return;
    }
    hold.lock();
    wake_.wait_for(hold, poll, [this] { return done_; });
  }
}

}  // namespace velmot::shared_state

// A short-lived thread that watches while its owner blocks in a call it cannot leave by itself
// (a modal box, a download): every poll it calls `act`, which looks at what it watches (the
// stop request, a deadline) and does what ends the blocking call; once `act` returns true the
// watch has done its part and ends. The thread is joined on every way out of the owner's
// scope, an exception included: a thread left joinable when its std::thread goes would end the
// process.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velmot::shared_state {

class WatchThread {
 public:
  // Starts the thread, which calls `act` at once and then every `poll`; throws std::system_error
  // when the thread cannot be started.
  WatchThread(std::function<bool()> act, std::chrono::milliseconds poll);
  WatchThread(const WatchThread&) = delete;
  WatchThread& operator=(const WatchThread&) = delete;
  ~WatchThread() { finish(); }

  // The blocking call has returned: the watch ends at once (an `act` in progress completes;
  // a wait for the next poll does not) and is joined.
  void finish() noexcept;
  // Whether `act` returned true.
  bool acted() const noexcept { return acted_.load(std::memory_order_acquire); }

 private:
  void watch(std::function<bool()> act, std::chrono::milliseconds poll);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;  // under mutex_
  std::atomic<bool> acted_{false};
  std::thread thread_;  // last: it starts once the flags exist
};

}  // namespace velmot::shared_state

// The watch that takes a modal box away when the program stops. A modal box blocks its thread,
// so the watch runs on a thread of its own until the box has returned: once `stop` is set it
// calls `close` (which looks for the box and asks it to close) every poll until that succeeds.
// The thread is joined on every way out of the owner's scope, an exception included: a thread
// left joinable when its std::thread goes would end the process.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace velmot::alarm {

class BoxCloser {
 public:
  // Starts the thread; throws std::system_error when it cannot be started.
  BoxCloser(std::function<bool()> close, const std::atomic<bool>& stop,
            std::chrono::milliseconds poll = std::chrono::milliseconds(100));
  BoxCloser(const BoxCloser&) = delete;
  BoxCloser& operator=(const BoxCloser&) = delete;
  ~BoxCloser() { finish(); }

  // The box has returned: the watch ends and is joined.
  void finish() noexcept;
  // Whether the watch closed the box (then its answer does not count).
  bool closed() const noexcept { return closed_.load(std::memory_order_acquire); }

 private:
  void watch(std::function<bool()> close, const std::atomic<bool>& stop, std::chrono::milliseconds poll);

  std::atomic<bool> done_{false};
  std::atomic<bool> closed_{false};
  std::thread thread_;  // last: it starts once the flags exist
};

}  // namespace velmot::alarm

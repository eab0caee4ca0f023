// A named worker thread whose body runs inside a guard: an exception that escapes the body
// ends the thread as "ended by a failure" instead of ending the process.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <thread>

namespace velmot::shared_state {

struct WorkerSpec {
  const char* thread_name;    // "quorlin-calendar-sync"
  const char* label;          // "calendar sync", as shutdown reports it
  const char* start_failure;  // "failed to start calendar sync worker"
};

class WorkerThread {
 public:
  // Starts `body` on a new thread. When the system cannot start it, writes the start failure
  // and the system's error to standard error and ends the process abnormally at once.
  WorkerThread(const WorkerSpec& spec, std::function<void()> body);
  WorkerThread(WorkerThread&&) noexcept = default;
  ~WorkerThread();

  const WorkerSpec& spec() const { return spec_; }
  // Waits without a time limit; true when the body ended by a failure.
  bool join();

 private:
  WorkerSpec spec_;
  std::shared_ptr<std::atomic<bool>> failed_;
  std::thread thread_;
};

// Joins `workers` from the last started to the first, writing "Velmot {label} worker stopped
// unexpectedly." for each that ended by a failure; true when any did.
bool join_in_reverse_order(std::span<WorkerThread> workers);

}  // namespace velmot::shared_state

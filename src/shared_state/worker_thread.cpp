/*
 * Starts a named thread around a body, records in a shared flag whether an exception escaped it,
 * and reports that flag when the thread is joined.
 */
#include "shared_state/worker_thread.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "shared_state/standard_error.h"
#include "shared_state/thread_name.h"

namespace velmot::shared_state {

WorkerThread::WorkerThread(const WorkerSpec& spec, std::function<void()> body)
    : spec_(spec), failed_(std::make_shared<std::atomic<bool>>(false)) {
  try {
    // The lambda holds its own reference to the flag and not `this`, so the WorkerThread can be
    // moved while the body runs. The name is captured as a pointer, so its text must stay alive.
    thread_ = std::thread([name = spec.thread_name, failed = failed_, body = std::move(body)] {
      set_current_thread_name(name);
      try {
        body();
      } catch (...) {
        failed->store(true, std::memory_order_release);
      }
    });
  } catch (const std::system_error& e) {
    write_standard_error_line(std::string(spec.start_failure) + ": " + e.what());
    std::abort();
  }
}

WorkerThread::~WorkerThread() {
  if (thread_.joinable()) thread_.join();
}

bool WorkerThread::join() {
  if (thread_.joinable()) thread_.join();
  return failed_->load(std::memory_order_acquire);
}

bool join_in_reverse_order(std::span<WorkerThread> workers) {
  bool any_failed = false;
  for (auto it = workers.rbegin(); it != workers.rend(); ++it) {
    if (it->join()) {
      write_standard_error_line(std::string("Velmot ") + it->spec().label + " worker stopped unexpectedly.");
      // Keeps going after a failure, so the remaining workers are still joined.
      any_failed = true;
    }
  }
  return any_failed;
}

}  // namespace velmot::shared_state

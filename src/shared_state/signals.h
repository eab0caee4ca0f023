// The process-wide values through which the threads signal each other: the stop flag, the
// shared-state handle for the window procedures, the calendar-sync signal, and the window
// handles that workers use for repaint requests and balloons. What only the user-interface
// thread touches lives in ui_thread_state_win32.h. There are no custom window
// messages between threads.
//
// Header-only on purpose: the workers of every folder use these without linking the shell.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "os/os.h"
#include "shared_state/poisonable_mutex.h"
#include "shared_state/set_once.h"
#include "shared_state/signal_channel.h"

namespace velmot::shared_state {

struct SharedState;  // shared_state/shared_state.h
using SharedStateLock = PoisonableMutex<SharedState>;
// Reference counted: start-up, each worker and global_state hold one.
using SharedStateHandle = std::shared_ptr<SharedStateLock>;

// Set once, by shutdown or the end of the Windows session (request_stop); every worker loop
// polls it.
inline std::atomic<bool> stop_requested{false};

namespace stop_detail {
inline std::mutex mutex;
inline std::condition_variable woken;
}  // namespace stop_detail

// Sets stop_requested and ends every sleep_unless_stopped at once: the end of a session leaves
// a few seconds for the joins, more than no worker's pause.
inline void request_stop() {
  {
    const std::lock_guard<std::mutex> hold(stop_detail::mutex);
    stop_requested.store(true, std::memory_order_release);
  }
  stop_detail::woken.notify_all();
}

// A worker's pause between passes: `pause` long, or shorter when the stop is requested; true
// when it is.
inline bool sleep_unless_stopped(std::chrono::milliseconds pause) {
  std::unique_lock<std::mutex> hold(stop_detail::mutex);
  return stop_detail::woken.wait_for(hold, pause, [] { return stop_requested.load(std::memory_order_acquire); });
}
// Filled by start-up after the workers have started, before the first window exists.
inline SetOnce<SharedStateHandle> global_state;
// The sending end of the calendar-sync channel.
inline SetOnce<SignalSender> sync_signal;

// Window handles (HWND on Windows), null while the window does not exist. Written only on the
// user-interface thread; workers read them without the state lock.
inline std::atomic<void*> panel_window{nullptr};
inline std::atomic<void*> tray_window{nullptr};

inline std::atomic<bool> tray_icon_added{false};

// Wakes the calendar sync worker. A send after the worker has gone is ignored.
inline void request_calendar_sync() {
  if (const SignalSender* sender = sync_signal.get()) (void)sender->send();
}

// Asks for a repaint of the whole panel (with background erase) if the panel exists; callable
// from any thread, without the state lock.
inline void request_repaint() {
  if (void* panel = panel_window.load(std::memory_order_acquire)) os::invalidate_window(panel);
}

}  // namespace velmot::shared_state

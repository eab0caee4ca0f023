// Window handles kept in the process-wide cells of signals.h, read and written as HWND.
#pragma once

#include <windows.h>

#include <atomic>

namespace velmot::shared_state {

inline HWND load_window(const std::atomic<void*>& cell) {
  return static_cast<HWND>(cell.load(std::memory_order_acquire));
}
inline void store_window(std::atomic<void*>& cell, HWND window) { cell.store(window, std::memory_order_release); }

}  // namespace velmot::shared_state

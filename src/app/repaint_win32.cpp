/*
 * Marks the whole panel for repainting, if there is one; WM_PAINT follows later.
 */
#include <windows.h>

#include "app/signals.h"

namespace velmot::app {

void request_repaint() {
  if (void* panel = panel_window.load(std::memory_order_acquire))
    InvalidateRect(static_cast<HWND>(panel), nullptr, TRUE);
}

}  // namespace velmot::app

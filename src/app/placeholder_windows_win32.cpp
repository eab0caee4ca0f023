#include "app/placeholder_windows_win32.h"

#include "app/signals.h"

namespace velmot::app {

LRESULT CALLBACK panel_window_proc_placeholder(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK reminder_dialog_proc_placeholder(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    reminder_title_edit.store(nullptr);
    reminder_dialog.store(nullptr);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK settings_dialog_proc_placeholder(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    outlook_link_edit.store(nullptr);
    settings_dialog.store(nullptr);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace velmot::app

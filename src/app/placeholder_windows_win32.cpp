/*
 * Clears both stored handles on WM_DESTROY, so code that tests them finds null instead of a
 * destroyed window; other messages get default handling.
 */
#include "app/placeholder_windows_win32.h"

#include "app/ui_thread_state_win32.h"

namespace velmot::app {

LRESULT CALLBACK settings_dialog_proc_placeholder(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    ui_thread_state().outlook_link_edit = nullptr;
    ui_thread_state().settings_dialog = nullptr;
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace velmot::app

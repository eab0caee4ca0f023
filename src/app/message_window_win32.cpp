#include <windows.h>
// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include "app/signals.h"
#include "app/tray_icon_win32.h"
#include "app/windows_win32.h"

namespace velmot::app {

LRESULT CALLBACK message_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const std::uint32_t taskbar_created = taskbar_created_message.load(std::memory_order_acquire);
  if (taskbar_created != 0 && message == taskbar_created) {
    // The shell restarted and forgot the icon.
    tray_icon_added.store(false, std::memory_order_release);
    (void)add_tray_icon(window);
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      if (wparam != kTrayRetryTimerId) break;
      if (!tray_icon_added.load(std::memory_order_acquire)) (void)add_tray_icon(window);
      return 0;
    case WM_DESTROY:
      delete_tray_icon(window);
      if (const std::uintptr_t token = gdiplus_token.exchange(0, std::memory_order_acq_rel)) Gdiplus::GdiplusShutdown(token);
      PostQuitMessage(0);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam == FALSE) return 0;  // another program vetoed the end of the session
      stop_requested.store(true, std::memory_order_release);
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND:
      run_tray_command(window, LOWORD(wparam));
      return 0;
    case kTrayCallbackMessage:
      switch (static_cast<UINT>(static_cast<std::uint64_t>(lparam) & 0xFFFFFFFFu)) {
        case WM_LBUTTONUP:
          toggle_panel(window);
          break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
          open_tray_menu(window);
          break;
        default:
          break;
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace velmot::app

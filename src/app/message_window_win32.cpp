#include "app/message_window_win32.h"

#include "app/crash_record.h"
#include "app/panel_toggle_win32.h"
#include "app/shell_cells_win32.h"
#include "app/tray_commands_win32.h"
#include "app/tray_icon_win32.h"
#include "app/tray_menu_win32.h"
#include "os/os.h"
#include "shared_state/signals.h"
#include "ui/ui_thread_state_win32.h"

namespace velmot::app {

void tell_crash_once_icon_is_there() {
  std::string& data_folder = shell_cells().crash_to_tell;
  if (data_folder.empty() || !show_tray_notice(kRestartedAfterCrash)) return;
  // A failed record only means the balloon comes once more at the next start.
  (void)record_clean_end(data_folder, os::now_ms());
  data_folder.clear();
}

LRESULT CALLBACK message_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  ui::UiThreadState& ui = ui::ui_thread_state();
  const UINT taskbar_created = shell_cells().taskbar_created_message;
  if (taskbar_created != 0 && message == taskbar_created) {
    // The shell restarted and forgot the icon.
    shared_state::tray_icon_added.store(false, std::memory_order_release);
    (void)add_tray_icon(window);
    return 0;
  }
  const UINT show_panel = shell_cells().show_panel_message;
  if (show_panel != 0 && message == show_panel) {
    // Shown whatever its state: a second start means "show me Velmot", never "hide it".
    toggle_panel(window, false);
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      if (wparam != kTrayRetryTimerId) break;
      if (!shared_state::tray_icon_added.load(std::memory_order_acquire)) (void)add_tray_icon(window);
      tell_crash_once_icon_is_there();
      return 0;
    case WM_DESTROY:
      delete_tray_icon(window);
      PostQuitMessage(0);
      return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wparam == FALSE) return 0;  // another program vetoed the end of the session
      // Windows may end the process as soon as this returns: the last cloud copy is written first.
      if (shell_cells().end_session) shell_cells().end_session();
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND: run_tray_command(window, LOWORD(wparam)); return 0;
    case kTrayCallbackMessage:
      switch (static_cast<UINT>(static_cast<std::uint64_t>(lparam) & 0xFFFFFFFFu)) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: ui.panel_gesture.tray_pressed(static_cast<std::uint32_t>(GetMessageTime())); break;
        case WM_LBUTTONUP:
          toggle_panel(window, ui.panel_gesture.shown_when_gesture_began(panel_visible(),
                                                                         static_cast<std::uint32_t>(GetMessageTime())));
          break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU: open_tray_menu(window); break;
        default: break;
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace velmot::app

#include "app/panel_toggle_win32.h"

#include "shared_state/signals.h"
#include "shared_state/window_cell_win32.h"
#include "ui/panel_window_win32.h"

namespace velmot::app {

bool panel_visible() {
  HWND panel = shared_state::load_window(shared_state::panel_window);
  return panel && IsWindowVisible(panel);
}

void toggle_panel(HWND owner, bool shown_when_gesture_began) {
  HWND panel = shared_state::load_window(shared_state::panel_window);
  if (shown_when_gesture_began) {
    if (panel) ShowWindow(panel, SW_HIDE);
    return;
  }
  // Placed anew at every showing: the resolution, the scaling or the taskbar may have changed
  // while the panel was hidden.
  const os::WindowPlacement placement = ui::panel_placement();
  if (!panel) {
    panel = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"QuorlinPanelWindow", L"Velmot", WS_POPUP | WS_BORDER,
                            placement.x, placement.y, placement.width, placement.height, owner, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!panel) return;
    shared_state::store_window(shared_state::panel_window, panel);
  }
  ui::place_panel(panel, placement);
  ShowWindow(panel, SW_SHOWNORMAL);
  // A tray click leaves the shell in front; the panel needs the focus to hide when the user
  // clicks elsewhere.
  SetForegroundWindow(panel);
  shared_state::request_repaint();
}

}  // namespace velmot::app

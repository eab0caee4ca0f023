#include "app/panel_toggle_win32.h"

#include "shared_state/signals.h"
#include "shared_state/window_cell_win32.h"
#include "ui/panel_layout.h"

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
  if (!panel) {
    // Above the notification area at the bottom right; a hidden panel keeps its place.
    const ui::PanelOrigin origin = ui::panel_origin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    panel = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"QuorlinPanelWindow", L"Velmot", WS_POPUP | WS_BORDER,
                            origin.x, origin.y, ui::kPanelWidth, ui::kPanelHeight, owner, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!panel) return;
    shared_state::store_window(shared_state::panel_window, panel);
  }
  ShowWindow(panel, SW_SHOWNORMAL);
  // A tray click leaves the shell in front; the panel needs the focus to hide when the user
  // clicks elsewhere.
  SetForegroundWindow(panel);
  shared_state::request_repaint();
}

}  // namespace velmot::app

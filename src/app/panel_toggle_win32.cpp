#include "app/panel_toggle_win32.h"

#include <algorithm>

#include "app/signals.h"
#include "app/window_cell_win32.h"

namespace velmot::app {

void toggle_panel(HWND owner) {
  HWND panel = load_window(panel_window);
  if (panel && IsWindowVisible(panel)) {
    ShowWindow(panel, SW_HIDE);
    return;
  }
  if (!panel) {
    // Above the notification area at the bottom right; a hidden panel keeps its place.
    const int x = std::max(0, GetSystemMetrics(SM_CXSCREEN) - 1132);
    const int y = std::max(0, GetSystemMetrics(SM_CYSCREEN) - 815);
    panel = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"QuorlinPanelWindow", L"Velmot", WS_POPUP | WS_BORDER, x,
                            y, 1120, 760, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!panel) return;
    store_window(panel_window, panel);
  }
  ShowWindow(panel, SW_SHOWNORMAL);
  request_repaint();
}

}  // namespace velmot::app

#include "ui/panel_window_win32.h"

#include "shared_state/shared_state.h"
#include "ui/ui_thread_state_win32.h"
#include "media/player_control.h"
#include "os/display_win32.h"
#include "os/os.h"
#include "os/unique_win32.h"
#include "ui/local_date_time.h"
#include "ui/panel_drawing_win32.h"
#include "ui/panel_images.h"
#include "ui/panel_input.h"
#include "ui/panel_paint.h"
#include "ui/panel_snapshot.h"

namespace velmot::ui {

namespace {

class PaintGuard {
 public:
  explicit PaintGuard(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  PaintGuard(const PaintGuard&) = delete;
  PaintGuard& operator=(const PaintGuard&) = delete;
  ~PaintGuard() { EndPaint(window_, &paint_); }
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// The steps with the panel's font (the device context's own where it could not be made).
void draw_with_font(HDC dc, const std::vector<PaintStep>& steps) {
  const ui::UiThreadState& ui = ui::ui_thread_state();
  const HGDIOBJ previous = ui.panel_font ? SelectObject(dc, ui.panel_font.get()) : nullptr;
  draw_steps(dc, panel_images(), steps);
  if (previous) SelectObject(dc, previous);
}

// Draws into an off-screen bitmap and copies it to the window in one step, so the repaints
// that the workers ask for every two seconds never show a half-drawn panel.
void paint(HWND window) {
  PaintGuard painting(window);
  const ui::UiThreadState& ui = ui::ui_thread_state();
  const PanelSnapshot snapshot = take_panel_snapshot(shared_state::global_shared_state(), os::now_ms());
  const std::vector<PaintStep> steps =
      scale_steps(compose_panel(snapshot, ui.panel_offsets, format_local_date_time), ui.panel_dpi);
  RECT client{};
  GetClientRect(window, &client);
  const os::UniqueDc memory(CreateCompatibleDC(painting.dc()));
  os::UniqueGdiObject bitmap(memory ? CreateCompatibleBitmap(painting.dc(), client.right, client.bottom) : nullptr);
  if (!bitmap) {
    draw_with_font(painting.dc(), steps);
    return;
  }
  const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  draw_with_font(memory.get(), steps);
  BitBlt(painting.dc(), 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
  SelectObject(memory.get(), previous);
}

void hide_on_focus_loss(HWND window) {
  ui::UiThreadState& ui = ui::ui_thread_state();
  if (IsWindowVisible(window)) {
    // Taken first: hiding may take a while, and a press that arrives meanwhile came after.
    ui.panel_gesture.panel_hid_on_focus_loss(GetTickCount());
    ShowWindow(window, SW_HIDE);
  }
}

Status resume(const std::string& path, std::uint64_t position_ms) {
  return media::resume_in_potplayer(path, position_ms);
}

// The client point of a message in layout units: the unit whose pixels hold it.
POINT layout_point(POINT client) {
  const int dpi = ui::ui_thread_state().panel_dpi;
  return {os::units_at(client.x, dpi), os::units_at(client.y, dpi)};
}

void click(LPARAM lparam) {
  const POINT p = layout_point({static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
  if (click_panel(shared_state::global_shared_state(), ui::ui_thread_state().panel_offsets, p.x, p.y, resume)) {
    shared_state::request_repaint();
  }
}

void wheel(HWND window, WPARAM wparam, LPARAM lparam) {
  ui::UiThreadState& ui = ui::ui_thread_state();
  const bool down = static_cast<short>(HIWORD(wparam)) < 0;
  // The cursor's screen position, which the message carries, from wherever the panel stands.
  POINT cursor{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ScreenToClient(window, &cursor);
  const POINT p = layout_point(cursor);
  scroll_panel(shared_state::global_shared_state(), ui.panel_offsets, p.x, p.y, down, os::now_ms());
  panel_images().show(PanelView{ui.panel_dpi, ui.panel_offsets});
  InvalidateRect(window, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK panel_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: paint(window); return 0;
    case WM_ERASEBKGND: return 1;  // the paint covers the whole area
    case WM_KILLFOCUS: hide_on_focus_loss(window); return 0;
    case WM_LBUTTONUP: click(lparam); return 0;
    case WM_MOUSEWHEEL: wheel(window, wparam, lparam); return 0;
    case WM_DPICHANGED:
      place_panel(window, panel_placement(HIWORD(wparam)));
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

os::WindowPlacement panel_placement(std::optional<int> monitor_dpi) {
  const HMONITOR monitor = os::notification_area_monitor();
  const os::MonitorArea area = os::monitor_area(monitor);
  return place_panel(area.monitor, area.work, monitor_dpi.value_or(os::monitor_dpi(monitor)),
                     GetSystemMetrics(SM_CXBORDER));
}

void place_panel(HWND panel, const os::WindowPlacement& placement) {
  ui::UiThreadState& ui = ui::ui_thread_state();
  if (placement.dpi != ui.panel_font_dpi) {
    ui.panel_font = os::panel_font(placement.dpi);
    ui.panel_font_dpi = placement.dpi;
  }
  ui.panel_dpi = placement.dpi;
  SetWindowPos(panel, nullptr, placement.x, placement.y, placement.width, placement.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  panel_images().show(PanelView{ui.panel_dpi, ui.panel_offsets});
}

}  // namespace velmot::ui

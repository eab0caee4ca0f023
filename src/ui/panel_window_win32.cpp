#include "ui/panel_window_win32.h"

#include "media/player_control.h"
#include "os/os.h"
#include "os/unique_win32.h"
#include "shared_state/shared_state.h"
#include "ui/local_date_time.h"
#include "ui/panel_drawing_win32.h"
#include "ui/panel_input.h"
#include "ui/panel_paint.h"
#include "ui/panel_snapshot.h"
#include "ui/ui_thread_state_win32.h"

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

// Draws into an off-screen bitmap and copies it to the window in one step, so the repaints
// that the workers ask for every two seconds never show a half-drawn panel.
void paint(HWND window) {
  PaintGuard painting(window);
  const PanelSnapshot snapshot = take_panel_snapshot(shared_state::global_shared_state(), os::now_ms());
  const std::vector<PaintStep> steps =
      compose_panel(snapshot, ui::ui_thread_state().panel_offsets, format_local_date_time);
  const os::UniqueDc memory(CreateCompatibleDC(painting.dc()));
  os::UniqueGdiObject bitmap(memory ? CreateCompatibleBitmap(painting.dc(), kPanelWidth, kPanelHeight) : nullptr);
  if (!bitmap) {
    draw_steps(painting.dc(), steps);
    return;
  }
  const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  draw_steps(memory.get(), steps);
  BitBlt(painting.dc(), 0, 0, kPanelWidth, kPanelHeight, memory.get(), 0, 0, SRCCOPY);
  SelectObject(memory.get(), previous);
}

void hide_on_focus_loss(HWND window) {
  ui::UiThreadState& ui = ui::ui_thread_state();
  if (IsWindowVisible(window)) {
    // Taken first: hiding may take a while, and a press that arrives meanwhile came after.
    ui.panel_gesture.panel_hid_on_focus_loss(GetTickCount());
    ShowWindow(window, SW_HIDE);
  }
  ui.panel_images.clear();
  ui.gdiplus.end();
}

Status resume(const std::string& path, std::uint64_t position_ms) {
  return media::resume_in_potplayer(path, position_ms);
}

void click(LPARAM lparam) {
  const int x = static_cast<short>(LOWORD(lparam));
  const int y = static_cast<short>(HIWORD(lparam));
  if (click_panel(shared_state::global_shared_state(), ui::ui_thread_state().panel_offsets, x, y, resume)) {
    shared_state::request_repaint();
  }
}

void wheel(HWND window, WPARAM wparam) {
  const bool down = static_cast<short>(HIWORD(wparam)) < 0;
  POINT cursor{};
  GetCursorPos(&cursor);
  // The panel stays where it was placed, so the nominal origin is its origin.
  const PanelOrigin origin = panel_origin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  scroll_panel(shared_state::global_shared_state(), ui::ui_thread_state().panel_offsets, cursor.x - origin.x,
               cursor.y - origin.y, down);
  InvalidateRect(window, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK panel_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: paint(window); return 0;
    case WM_ERASEBKGND: return 1;  // the paint covers the whole area
    case WM_KILLFOCUS: hide_on_focus_loss(window); return 0;
    case WM_LBUTTONUP: click(lparam); return 0;
    case WM_MOUSEWHEEL: wheel(window, wparam); return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace velmot::ui

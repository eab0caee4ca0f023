#include "os/dialog_layout_win32.h"

#include "os/display_win32.h"

namespace velmot::os {

namespace {

struct Layout {
  std::span<const ControlBox> boxes;
  int dpi;
  HFONT font;
};

BOOL CALLBACK lay_out_one(HWND control, LPARAM context) {
  const Layout& layout = *reinterpret_cast<const Layout*>(context);
  // The mark is the box's index plus one, so that an unmarked control (0) is left alone.
  const auto mark = static_cast<std::size_t>(GetWindowLongPtrW(control, GWLP_USERDATA));
  if (mark == 0 || mark > layout.boxes.size()) return TRUE;
  const ControlBox& b = layout.boxes[mark - 1];
  const int x = scaled(b.x, layout.dpi);
  const int y = scaled(b.y, layout.dpi);
  // Sizes are differences of scaled edges, so a box ending at 15 and a neighbour starting at 15
  // both use `scaled(15)` and rounding opens no gap between them.
  SetWindowPos(control, nullptr, x, y, scaled(b.x + b.width, layout.dpi) - x, scaled(b.y + b.height, layout.dpi) - y,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(layout.font), TRUE);
  return TRUE;
}

}  // namespace

int dialog_dpi(int width, int height) {
  const HMONITOR monitor = primary_monitor();
  return fitting_dpi(width, height, 0, 0, monitor_area(monitor).work, monitor_dpi(monitor));
}

void mark_control(HWND control, std::size_t index) {
  SetWindowLongPtrW(control, GWLP_USERDATA, static_cast<LONG_PTR>(index + 1));
}

// The controls keep using `font` without owning it, so the caller must keep it alive while it is
// set on them.
void lay_out_controls(HWND dialog, std::span<const ControlBox> boxes, int dpi, HFONT font) {
  Layout layout{boxes, dpi, font};
  // The callback runs before this call returns, so passing a pointer to the local `layout` is
  // sound.
  EnumChildWindows(dialog, lay_out_one, reinterpret_cast<LPARAM>(&layout));
}

void change_dialog_dpi(HWND dialog, std::span<const ControlBox> boxes, int dpi, const RECT& suggested,
                       UniqueGdiObject& font) {
  SetWindowPos(dialog, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  UniqueGdiObject made = message_font(dpi);
  lay_out_controls(dialog, boxes, dpi, static_cast<HFONT>(made.get()));
  font = std::move(made);  // the old one is no longer set on any control
}

}  // namespace velmot::os
